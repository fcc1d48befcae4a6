#pragma once

#include <QObject>

#include <algorithm>
#include <string>
#include <vector>

namespace vt::test {

// Records, in order, the named signals it watches: for counting announcements
// and checking the order in which an operation assigns properties.
class SignalLog {
public:
    SignalLog() = default;
    ~SignalLog() {
        for (const auto& connection : connections_) QObject::disconnect(connection);
    }
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;

    template <class Sender, class Signal>
    SignalLog& watch(Sender* sender, Signal signal, std::string name) {
        connections_.push_back(QObject::connect(sender, signal, sender, [this, name] { events_.push_back(name); }));
        return *this;
    }

    const std::vector<std::string>& events() const { return events_; }
    int count(const std::string& name) const {
        return static_cast<int>(std::count(events_.begin(), events_.end(), name));
    }
    void clear() { events_.clear(); }

private:
    std::vector<QMetaObject::Connection> connections_;
    std::vector<std::string> events_;
};

}  // namespace vt::test
