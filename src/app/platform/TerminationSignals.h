#pragma once

#include <QObject>

class QSocketNotifier;

namespace vt {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so
// that a session logout or `kill` ends the application through its normal
// quit path (settings flushed, exit status 0). The handler only writes one
// byte to a pipe; everything else happens in the event loop.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    static void handle(int signal);
    void drain();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vt
