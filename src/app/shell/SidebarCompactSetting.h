#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

namespace vt {

// Whether the sidebar shows icons only ("sidebarCompact", default false),
// kept across launches in a small JSON file of the shell beside the
// application's settings. Read once at start; every change is written at once,
// atomically, off the GUI thread. A missing, unreadable or non-boolean value
// counts as false.
class SidebarCompactSetting final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "sidebarCompact";

    explicit SidebarCompactSetting(QString file, QObject* parent = nullptr);
    ~SidebarCompactSetting() override;

    bool compact() const { return compact_; }
    void setCompact(bool compact);
    void toggle() { setCompact(!compact_); }
    // Waits for the write in flight (at quit).
    void flush();

    const QString& file() const { return file_; }

    // The stored value of a settings text; false unless it is a JSON object
    // holding a boolean under the key.
    static bool parse(const QByteArray& json);

signals:
    void compactChanged(bool compact);

private:
    QString file_;
    bool compact_ = false;
    QThreadPool writer_;
};

}  // namespace vt
