// The gallery pictures a view as the application shows it: once its layout has settled, however many
// turns of the event loop that takes.

#include "GalleryRender.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>

#include <map>

namespace tavrine::gallery {
namespace {

// A list whose rows arrive by a queued call once it is shown, as a model's answers do, and open to
// their full height by a second one; each row records the height it was painted at.
class LateRows : public QWidget {
public:
    static constexpr int rowCount = 3;
    static constexpr int closedHeight = 12;
    static constexpr int openHeight = 40;

    explicit LateRows(std::map<int, int>* painted)
        : painted_(painted) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void showEvent(QShowEvent*) override {
        if (filled_)
            return;
        filled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                std::vector<QWidget*> rows;
                for (int index = 0; index < rowCount; ++index) {
                    rows.push_back(new Row(index, painted_));
                    layout()->addWidget(rows.back());
                }
                QMetaObject::invokeMethod(
                    this,
                    [rows] {
                        for (QWidget* row : rows)
                            row->setFixedHeight(openHeight);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

private:
    class Row : public QWidget {
    public:
        Row(int index, std::map<int, int>* painted)
            : index_(index)
            , painted_(painted) {
            setFixedHeight(closedHeight);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter(this).fillRect(rect(), Qt::red);
            (*painted_)[index_] = height();
        }

    private:
        int index_;
        std::map<int, int>* painted_;
    };

    std::map<int, int>* painted_;
    bool filled_ = false;
};

TEST(GalleryRender, AViewIsPicturedOnceItsLayoutHasSettled) {
    for (const bool onPanelBackground : {true, false}) {
        SCOPED_TRACE(onPanelBackground);
        std::map<int, int> painted;
        const GalleryView view{u"lateRows"_qs, QSize(300, 400),
                               [&](const GalleryContext&) {
                                   auto* page = new QWidget;
                                   auto* column = new QVBoxLayout(page);
                                   column->addWidget(new LateRows(&painted));
                                   column->addStretch();
                                   return page;
                               },
                               onPanelBackground};
        const QImage image = renderView(view, {AppThemePreset::nativeGlass, ColorScheme::light, QString()});
        EXPECT_EQ(image.size(), QSize(600, 800));
        EXPECT_EQ(painted,
                  (std::map<int, int>{
                      {0, LateRows::openHeight}, {1, LateRows::openHeight}, {2, LateRows::openHeight}}));
    }
}

// A block that asks for one more pixel whenever it is resized never settles; it is pictured anyway.
TEST(GalleryRender, AViewThatNeverSettlesIsStillPictured) {
    class Growing : public QWidget {
    public:
        Growing() { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
        QSize sizeHint() const override { return QSize(100, height() + 1); }

    protected:
        void resizeEvent(QResizeEvent*) override { updateGeometry(); }
    };
    const GalleryView view{u"growing"_qs, QSize(200, 200), [](const GalleryContext&) { return new Growing; }};
    EXPECT_FALSE(renderView(view, {AppThemePreset::nativeGlass, ColorScheme::dark, QString()}).isNull());
}

} // namespace
} // namespace tavrine::gallery
