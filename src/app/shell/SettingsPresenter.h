#pragma once

#include "money/DisplayCurrency.h"
#include "sessions/Discovery.h"
#include "sessions/SessionSource.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace vt {

// What the settings window shows, computed from model values without widgets.
namespace SettingsPresenter {

// "My currency (EUR)" for a known local currency other than the dollar,
// else "My currency".
QString localLabel(const std::optional<DisplayCurrency>& localCurrency);

// The currency card's status line: the first rule that matches decides.
struct CurrencyStatus {
    enum class Rule { error, finding, note, localIsUSD, none };
    Rule rule = Rule::none;
    QString text;  // empty for none
};
CurrencyStatus currencyStatus(const std::optional<QString>& currencyError, bool loadingCurrency,
                              const std::optional<DisplayCurrency>& localCurrency, const DisplayCurrency& display);

QString updateButtonText(bool loadingCurrency);

// The balance and keep-running switches follow the icon switch: enabled and
// fully opaque only while the icon is on; their values stay as they are.
bool menuBarOptionsEnabled(bool showMenuBarIcon);
double menuBarOptionsOpacity(bool showMenuBarIcon);
// The line that says the tray setting has no effect here, when there is no tray.
std::optional<QString> trayNote(bool trayAvailable);

// The folders searched for one source, home written as "~", joined by ", ".
QString folderLine(const Discovery& discovery, SessionSource source);
QString sourceName(SessionSource source);
QString sourceSwitchLabel(SessionSource source);

// The account card.
QString accountTitle(const std::optional<QString>& email);
QString accountSentence(bool demo);
// "Manage your account on <host>" and its "/settings" page on the service origin.
QString manageLinkText(const std::string& serviceOrigin);
QUrl manageLinkURL(const std::string& serviceOrigin);

QString versionLine(const std::string& version);

}  // namespace SettingsPresenter

}  // namespace vt
