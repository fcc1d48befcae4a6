/*
 * Holds the texts of the sign-in page and of its failures as constants shared by every file that
 * includes them.
 */
#pragma once

#include <QString>

namespace vt::SignInStrings {

inline const QString title = QStringLiteral("Vellumtide for Linux");
inline const QString intro = QStringLiteral(
    "Find your Codex, Claude Code and Cursor sessions on this computer, choose the ones to sell, and follow your "
    "offers and payouts.");
inline const QString signIn = QStringLiteral("Sign in with Vellumtide");
inline const QString signingIn = QStringLiteral("Signing in…");
inline const QString footnote = QStringLiteral("Sessions stay on your computer until you choose to send them.");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString waitingForBrowser =
    QStringLiteral("Continue in your browser. Vellumtide picks up the sign-in from there.");
inline const QString couldNotOpen = QStringLiteral("Couldn't open sign-in. Try again.");
// The 10 minutes are plain text, not derived from a constant, so a change to the waiting time
// needs a change here too.
inline const QString timedOut =
    QStringLiteral("Sign-in didn't finish within 10 minutes, so Vellumtide stopped waiting. Try again.");

}  // namespace vt::SignInStrings
