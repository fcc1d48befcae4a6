#pragma once

#include "service/Summary.h"

#include <QWidget>

namespace vt {

class AppModel;
class Badge;
class BrandButton;
class BrandLabel;
class ElidedLabel;
class PlatformTile;

// One offer waiting for acceptance: where it comes from, what it pays, until
// when the user may answer, and the accept button or the on-hold badge.
class OfferRow : public QWidget {
    Q_OBJECT
public:
    OfferRow(AppModel& model, const Summary::Offer& offer, QWidget* parent = nullptr);
    // Shows `offer` (the same offer, or a newer version of it) in place, with
    // the model's currency and acceptances as they are now.
    void present(const Summary::Offer& offer);

    // The accept button; none for an offer on hold.
    BrandButton* acceptButton() const;

private:
    AppModel& model_;
    Summary::Offer offer_;
    PlatformTile* tile_;
    ElidedLabel* title_;
    BrandLabel* deadline_;
    BrandLabel* amount_;
    Badge* onHold_;
    BrandButton* accept_;
};

}  // namespace vt
