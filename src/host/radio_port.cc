/*
 * Adapts a TNC link to the user table's port interface. Output that UserTable::Flush hands over
 * goes straight into the link, and a bound on what the link holds decides whether the user is cut
 * off. That decision is remembered until Close, where it selects how the link is disconnected.
 */
#include "host/radio_port.h"

namespace hop {
namespace {

class RadioPort : public UserPort {
 public:
  RadioPort(AgwLink& link, int id) : link_(link), id_(id) {}
  ssize_t Write(std::string_view bytes) override {
    // Output is taken whole or refused, so with 1048000 bytes unsent a further 576 still fit and
    // 577 drop the user.
    if (link_.Unsent(id_) + bytes.size() > kMaxUserOutput) {
      cut_ = true;
      return -1;
    }
    link_.Send(id_, bytes);
    return static_cast<ssize_t>(bytes.size());
  }
  void Close() override { link_.Disconnect(id_, /*drain=*/!cut_); }

 private:
  AgwLink& link_;
  int id_;
  bool cut_ = false;  // dropped for unsent output: the link goes at once
};

}  // namespace

std::unique_ptr<UserPort> RadioUserPort(AgwLink& link, int linkId) {
  return std::make_unique<RadioPort>(link, linkId);
}

}  // namespace hop
