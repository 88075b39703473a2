# The map's base layer: Natural Earth's countries at 1:110m and 1:50m (public domain) from the
# npm package world-atlas, which scripts/setup.sh installs into third_party/world-atlas; converted
# at build time into a compact form (src/map/base_map.h) that hopmap compiles in, so an installed
# hopmap needs no data file. Without the package hopmap is built without a base map.
set(HOP_WORLD_ATLAS_DIR "" CACHE PATH "Folder holding world-atlas's countries-110m.json and countries-50m.json")
find_path(HOP_WORLD_ATLAS countries-50m.json
  HINTS ${HOP_WORLD_ATLAS_DIR}
  PATHS ${CMAKE_SOURCE_DIR}/third_party/world-atlas/node_modules/world-atlas
        /usr/share/nodejs/world-atlas /usr/lib/node_modules/world-atlas
        /usr/local/lib/node_modules/world-atlas
  NO_DEFAULT_PATH)
if(HOP_WORLD_ATLAS AND EXISTS ${HOP_WORLD_ATLAS}/countries-110m.json)
  add_executable(hop_make_base_map ${CMAKE_SOURCE_DIR}/src/map/tools/make_base_map.cc)
  target_link_libraries(hop_make_base_map nlohmann_json::nlohmann_json)
  set(HOP_BASE_MAP_FILE ${CMAKE_BINARY_DIR}/hopmap-base-map.bin)
  add_custom_command(OUTPUT ${HOP_BASE_MAP_FILE}
    COMMAND hop_make_base_map ${HOP_WORLD_ATLAS}/countries-110m.json
            ${HOP_WORLD_ATLAS}/countries-50m.json ${HOP_BASE_MAP_FILE}
    DEPENDS hop_make_base_map ${HOP_WORLD_ATLAS}/countries-110m.json
            ${HOP_WORLD_ATLAS}/countries-50m.json
    COMMENT "Converting the base map from ${HOP_WORLD_ATLAS}" VERBATIM)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/map/base_map_data.cc PROPERTIES
    OBJECT_DEPENDS ${HOP_BASE_MAP_FILE}
    COMPILE_DEFINITIONS "HOP_BASE_MAP_FILE=\"${HOP_BASE_MAP_FILE}\"")
  # The tests of the base map know that it is there.
  add_compile_definitions(HOP_HAVE_BASE_MAP=1)
else()
  message(WARNING "world-atlas not found (scripts/setup.sh installs it, or set HOP_WORLD_ATLAS_DIR): "
                  "hopmap is built without its base map")
endif()
