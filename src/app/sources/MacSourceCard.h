#pragma once

#include "sources/SourcesPresenter.h"
#include "theme/Card.h"

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace vt {

class Badge;
class BrandButton;
class SwitchToggle;

// One local source: which folders are searched, whether it is on, how many
// of its sessions are listed, and the ways to its sessions and its folder.
// It only shows what it is given and reports the user's actions.
class MacSourceCard : public Card {
    Q_OBJECT
public:
    explicit MacSourceCard(SessionSource source, QWidget* parent = nullptr);

    void present(const SourcesPresenter::LocalCard& card);
    // Before the first folder test: no badge, "Show in Folder" off.
    void setFolderKnown(bool known);

    SessionSource source() const { return source_; }
    SwitchToggle* toggle() const { return switch_; }
    Badge* badge() const { return badge_; }
    QLabel* folders() const { return folders_; }
    BrandButton* viewButton() const { return view_; }
    BrandButton* showButton() const { return show_; }
    double targetOpacity() const { return opacity_; }

signals:
    void switched(bool on);
    void viewSessions();
    void showInFolder();

private:
    void fadeTo(double opacity);

    SessionSource source_;
    SwitchToggle* switch_;
    Badge* badge_;
    QLabel* folders_;
    BrandButton* view_;
    BrandButton* show_;
    QGraphicsOpacityEffect* effect_;
    QVariantAnimation* fade_;
    double opacity_ = 1.0;
    bool folderKnown_ = false;
    bool showEnabled_ = false;
};

}  // namespace vt
