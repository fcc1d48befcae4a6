#pragma once

#include "theme/BrandLabel.h"

namespace vt {

// A small caption above a figure or a section: the text upper-cased by the
// Unicode default case mapping (not the locale's), 11 px semibold, tracking
// 0.8, Brand::mutedText.
class Eyebrow : public BrandLabel {
    Q_OBJECT
public:
    explicit Eyebrow(const QString& text = {}, QWidget* parent = nullptr);
    void setCaption(const QString& text);
    QString caption() const { return caption_; }

    static QString upperCased(const QString& text);

private:
    QString caption_;
};

} // namespace vt
