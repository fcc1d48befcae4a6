/*
 * Turns model values into the texts, flags and link of the settings window. The functions keep no
 * state, so SettingsWindow can call them again on each pass and get an answer for the values of
 * that moment. The wording comes from SettingsStrings; only the choosing and joining happens here.
 */
#include "shell/SettingsPresenter.h"

#include "sessions/HomePath.h"
#include "shell/SettingsStrings.h"

#include <QStringList>

namespace vt::SettingsPresenter {

namespace {
// The length goes along because a string_view need not end in a null character; the result is a
// copy and outlives the view.
QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
}  // namespace

QString localLabel(const std::optional<DisplayCurrency>& localCurrency) {
    if (localCurrency && localCurrency->code != "USD")
        return SettingsStrings::myCurrencyOpen + text(localCurrency->code) + SettingsStrings::myCurrencyClose;
    return SettingsStrings::myCurrency;
}

// The order of the tests is the rule. An error wins over everything, and the finding text needs a
// load with no currency known yet: a refresh with EUR already known goes on to the note instead.
CurrencyStatus currencyStatus(const std::optional<QString>& currencyError, bool loadingCurrency,
                              const std::optional<DisplayCurrency>& localCurrency, const DisplayCurrency& display) {
    using Rule = CurrencyStatus::Rule;
    if (currencyError) return {Rule::error, *currencyError};
    if (loadingCurrency && !localCurrency) return {Rule::finding, SettingsStrings::findingCurrency};
    if (const auto note = display.approximateNote()) return {Rule::note, text(*note)};
    if (localCurrency && localCurrency->code == "USD") return {Rule::localIsUSD, SettingsStrings::localIsUSD};
    return {};
}

QString updateButtonText(bool loadingCurrency) {
    return loadingCurrency ? SettingsStrings::updating : SettingsStrings::updateRate;
}

bool menuBarOptionsEnabled(bool showMenuBarIcon) {
    return showMenuBarIcon;
}

// 1.0 also switches the row's fade effect off in SettingsToggle::setAvailable, while 0.7 switches
// it on.
double menuBarOptionsOpacity(bool showMenuBarIcon) {
    return showMenuBarIcon ? 1.0 : 0.7;
}

std::optional<QString> trayNote(bool trayAvailable) {
    if (trayAvailable) return std::nullopt;
    return SettingsStrings::noTray;
}

// A source without folders gives an empty line.
QString folderLine(const Discovery& discovery, SessionSource source) {
    const QString home = QString::fromStdString(discovery.home().string());
    QStringList folders;
    for (const auto& folder : discovery.folders(source))
        folders << HomePath::abbreviate(QString::fromStdString(folder.string()), home);
    return folders.join(SettingsStrings::folderSeparator);
}

QString sourceName(SessionSource source) {
    return text(label(source));
}

QString sourceSwitchLabel(SessionSource source) {
    return SettingsStrings::lookForPrefix + sourceName(source) + SettingsStrings::lookForSuffix;
}

QString accountTitle(const std::optional<QString>& email) {
    return email ? *email : SettingsStrings::signedIn;
}

QString accountSentence(bool demo) {
    return demo ? SettingsStrings::demoSentence : SettingsStrings::signedInSentence;
}

QString manageLinkText(const std::string& serviceOrigin) {
    return SettingsStrings::managePrefix + QUrl(QString::fromStdString(serviceOrigin)).host();
}

// setPath replaces a path the origin may have and keeps its scheme and port, whereas the link's
// text names the host alone.
QUrl manageLinkURL(const std::string& serviceOrigin) {
    QUrl url(QString::fromStdString(serviceOrigin));
    url.setPath(SettingsStrings::settingsPath);
    return url;
}

QString versionLine(const std::string& version) {
    return SettingsStrings::versionPrefix + text(version);
}

}  // namespace vt::SettingsPresenter
