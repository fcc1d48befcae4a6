#pragma once

#include "service/Summary.h"

#include <QWidget>

namespace vt {

class AppModel;
class BrandButton;

// One offer waiting for acceptance: where it comes from, what it pays, until
// when the user may answer, and the accept button or the on-hold badge.
class OfferRow : public QWidget {
    Q_OBJECT
public:
    OfferRow(AppModel& model, const Summary::Offer& offer, QWidget* parent = nullptr);
    // The accept button; none for an offer on hold.
    BrandButton* acceptButton() const { return accept_; }

private:
    BrandButton* accept_ = nullptr;
};

}  // namespace vt
