#pragma once

#include "theme/Card.h"
#include "theme/Platform.h"

#include <optional>

namespace vt {

class Badge;
class BrandButton;

// One chat site that the browser extension covers, with how many of the
// submissions loaded so far came from it.
class BrowserSourceCard : public Card {
    Q_OBJECT
public:
    explicit BrowserSourceCard(const Platform& platform, QWidget* parent = nullptr);

    // The sent badge's text, or none to hide it.
    void present(const std::optional<QString>& sentBadge);

    const QString& key() const { return key_; }
    Badge* sentBadge() const { return sent_; }
    BrandButton* submissionsButton() const { return submissions_; }

signals:
    void seeSubmissions();

private:
    QString key_;
    Badge* sent_;
    BrandButton* submissions_;
};

}  // namespace vt
