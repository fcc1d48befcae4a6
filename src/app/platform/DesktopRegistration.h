#pragma once

#include <QString>
#include <QStringList>

namespace vt {

// Registers the running program with the user's desktop, the way an installer
// would but for this user only: the desktop entry "vellumtide.desktop" (which
// declares the vellumtide:// scheme, so the browser's sign-in callback comes
// back to us) with Exec pointing at the program where it is now, the icons in
// the hicolor theme, and the entry as the scheme's default handler in
// mimeapps.list. Idempotent: a file is written only when its content would
// change, so after a move or an update only the entry's Exec line changes.
// A program whose path holds a character the entry format reserves is run
// through a link at launcherPath(), whose path needs none: generic xdg-open
// cannot run a quoted Exec (then the link follows a move instead). An entry
// of that name that someone else wrote (it lacks our mark) is never touched,
// and then nothing else is registered either.
class DesktopRegistration {
public:
    static constexpr auto entryName = "vellumtide.desktop";
    static constexpr auto scheme = "x-scheme-handler/vellumtide";
    // The line that marks an entry as written by the application itself.
    static constexpr auto ownerMark = "X-Vellumtide-Registered-By-App=true";

    struct Places {
        QString program;     // the running program's absolute path
        QString dataHome;    // $XDG_DATA_HOME, else ~/.local/share
        QString configHome;  // $XDG_CONFIG_HOME, else ~/.config
        // This process: /proc/self/exe and the XDG folders of its environment
        // (empty folders when there is no home to register in).
        static Places current();
    };

    struct Outcome {
        QStringList written;  // files changed, in the order written
        QString refused;      // why nothing was registered, when that is so
    };

    // Does the work on the calling thread (file reads and writes: never the
    // GUI thread's). Failures to write are reported in `refused`.
    static Outcome apply(const Places& places);

    // apply(Places::current()) on the thread pool; the outcome is logged.
    static void startInBackground();

    // The entry for a program at `program`, from the packaged template.
    static QString entryText(const QString& program);
    // The Exec value that runs `program` with the address as its argument:
    // the path as it stands unless it holds a character the entry format
    // reserves, then quoted; empty when it cannot be written in an entry at all.
    static QString execValue(const QString& program);
    // Whether `path` must be quoted in Exec.
    static bool needsQuotes(const QString& path);
    // The link that runs the program when its own path must be quoted.
    static QString launcherPath(const QString& dataHome);
    // True for an entry the application wrote (now or by an earlier version,
    // or by scripts/run before the application registered itself).
    static bool isOwnEntry(const QString& text);
};

}  // namespace vt
