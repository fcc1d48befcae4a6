#pragma once

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;

namespace vt {

class BrandLabel;

// The title block on top of a page: the title (26 px heading) and an
// optional subtitle (13 px Brand::mutedText, wrapping, never cut), with the
// actions at the trailing edge on the title's baseline, or under the titles
// when stacked.
class PageHeader : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(const QString& title, const QString& subtitle = {}, bool stacked = false,
                        QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);  // empty: no subtitle line
    void addAction(QWidget* action);
    QHBoxLayout* actionsLayout() const { return actions_; }
    BrandLabel* titleLabel() const { return title_; }
    BrandLabel* subtitleLabel() const { return subtitle_; }
    bool stacked() const { return stacked_; }

private:
    BrandLabel* title_;
    BrandLabel* subtitle_;
    QHBoxLayout* actions_;
    bool stacked_;
};

} // namespace vt
