/*
 * Builds its content in the constructor: a message in the danger colour and, when links are given,
 * a title with the links that UploadChatsPresenter::offeredLinks() returns. links_ lists the link
 * widgets in that order but does not own them; they belong to the card's body through Qt's parent
 * relation.
 */
#include "chats/ProblemCard.h"

#include "chats/IconLabel.h"
#include "chats/UploadChatsPresenter.h"
#include "chats/UploadChatsStrings.h"
#include "chats/WebTextLink.h"
#include "theme/Brand.h"
#include "theme/BrandLabel.h"
#include "theme/Fonts.h"

#include <QVBoxLayout>

namespace vt {

namespace S = UploadChatsStrings;

ProblemCard::ProblemCard(const QString& message, const std::vector<ChatRead::Link>& links, QWidget* parent)
    : Card(parent) {
    setPadding(12);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    message_ = new IconLabel(QStringLiteral("exclamationmark.triangle.fill"), message, 13, Brand::danger, body);
    column->addWidget(message_);
    const std::vector<ChatRead::Link> offered = UploadChatsPresenter::offeredLinks(links);
    // A problem that comes without links shows its message alone, with no title over an empty
    // list.
    if (!links.empty()) {
        column->addWidget(new BrandLabel(S::linksTitle, 12.5, Fonts::semibold, Brand::ink, body));
        for (const auto& link : offered) {
            // The address goes out exactly as the reader checked it.
            auto* item = new WebTextLink(QString::fromStdString(link.filename), QString::fromStdString(link.url),
                                         QStringLiteral("arrow.down.circle"), 12.5, body);
            // Left alignment keeps a link at its own width, so it does not stretch across the
            // card.
            column->addWidget(item, 0, Qt::AlignLeft);
            links_.push_back(item);
        }
    }
    setContent(body);
}

QString ProblemCard::message() const {
    return message_->text();
}

}  // namespace vt
