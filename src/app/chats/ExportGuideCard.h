#pragma once

#include "chats/ExportGuide.h"
#include "theme/Card.h"

namespace vt {

class BrandButton;
class WebTextLink;

// Step 2: one chat site's numbered instructions, the file hint, the button
// to the page where the export is requested and the optional help link.
class ExportGuideCard : public Card {
    Q_OBJECT
public:
    explicit ExportGuideCard(const ExportGuide& guide, QWidget* parent = nullptr);

    const ExportGuide& guide() const { return guide_; }
    BrandButton* openButton() const { return open_; }
    WebTextLink* helpLink() const { return help_; }

private:
    ExportGuide guide_;
    BrandButton* open_ = nullptr;
    WebTextLink* help_ = nullptr;
};

}  // namespace vt
