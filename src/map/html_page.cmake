# The web page's styles and script are source files of their own (src/map/html_page.css and
# html_page.js), compiled into hopmap by the assembler (src/map/html_page_assets.cc).
set(HOP_PAGE_STYLE_FILE ${CMAKE_SOURCE_DIR}/src/map/html_page.css)
set(HOP_PAGE_SCRIPT_FILE ${CMAKE_SOURCE_DIR}/src/map/html_page.js)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/map/html_page_assets.cc PROPERTIES
  OBJECT_DEPENDS "${HOP_PAGE_STYLE_FILE};${HOP_PAGE_SCRIPT_FILE}"
  COMPILE_DEFINITIONS "HOP_PAGE_STYLE_FILE=\"${HOP_PAGE_STYLE_FILE}\";HOP_PAGE_SCRIPT_FILE=\"${HOP_PAGE_SCRIPT_FILE}\"")
