#pragma once

#include "chats/ChatRead.h"
#include "theme/Card.h"

#include <vector>

namespace vt {

class IconLabel;
class WebTextLink;

// What went wrong with a read (or a send), with the download links an
// export offered instead of its conversations.
class ProblemCard : public Card {
    Q_OBJECT
public:
    ProblemCard(const QString& message, const std::vector<ChatRead::Link>& links, QWidget* parent = nullptr);

    QString message() const;
    const std::vector<WebTextLink*>& links() const { return links_; }

private:
    IconLabel* message_;
    std::vector<WebTextLink*> links_;
};

}  // namespace vt
