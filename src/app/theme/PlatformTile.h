#pragma once

#include <QWidget>

#include <optional>

namespace vt {

// A square tile showing a platform's logo at half its side, or, when the
// key has no logo, the symbol at 0.44 of its side; Brand::ink on
// Brand::yellowSoft, 4-px corners, 1-px border. Decorative.
class PlatformTile : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ symbol)
public:
    PlatformTile(std::optional<QString> source, const QString& symbol, int size = 32, QWidget* parent = nullptr);

    std::optional<QString> source() const { return source_; }
    QString symbol() const { return symbol_; }
    // Whether the tile shows a logo (else the symbol).
    bool showsLogo() const;

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> source_;
    QString symbol_;
    int size_;
};

} // namespace vt
