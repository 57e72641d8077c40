/*
 * Shows a laid-out report as a vertical strip of page images. setDocument takes the page count and
 * sizes the widget, and pageRect places each page in that strip. paintEvent turns the exposed area
 * into a range of pages and fetches each through pageImage, which paints on demand and keeps the
 * newest few in a list ordered by last use.
 */
#include "reports/page_preview.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace reports {

namespace {

constexpr int kGap = 12;
constexpr size_t kPaintedKept = 6;  // a screenful and a little scrolling back

}  // namespace

PagePreview::PagePreview(int pageWidth, QWidget* parent)
    : QWidget(parent),
      pageWidth_(pageWidth),
      pageHeight_(static_cast<int>(std::lround(pageWidth * PrintedReport::kPageHeight / PrintedReport::kPageWidth))) {
  setLayoutDirection(Qt::LeftToRight);
  setBackgroundRole(QPalette::Dark);
  setAutoFillBackground(true);
}

void PagePreview::setDocument(std::shared_ptr<const PrintedReport> document) {
  document_ = std::move(document);
  pages_ = document_ ? document_->pageCount() : 0;
  // The images are keyed by page number alone, so those of the former document would pass for the
  // new one's.
  painted_.clear();
  setMinimumSize(sizeHint());
  resize(std::max(width(), sizeHint().width()), sizeHint().height());
  updateGeometry();
  update();
}

QSize PagePreview::sizeHint() const { return {pageWidth_ + 2 * kGap, kGap + pages_ * (pageHeight_ + kGap)}; }

QRect PagePreview::pageRect(int page) const {
  return {(width() - pageWidth_) / 2, kGap + page * (pageHeight_ + kGap), pageWidth_, pageHeight_};
}

const QImage& PagePreview::pageImage(int page) {
  for (auto it = painted_.begin(); it != painted_.end(); ++it) {
    if (it->first != page) continue;
    // Splicing moves the node without copying the image, so the last entry is the one unused
    // longest.
    painted_.splice(painted_.begin(), painted_, it);
    return painted_.front().second;
  }
  painted_.emplace_front(page, document_->pageImage(page, pageWidth_));
  if (painted_.size() > kPaintedKept) painted_.pop_back();
  return painted_.front().second;
}

void PagePreview::paintEvent(QPaintEvent* event) {
  if (!document_ || pages_ == 0) return;
  QPainter painter(this);
  const QRect wanted = event->rect();
  const int pitch = pageHeight_ + kGap;
  // Each pitch is a page and the gap below it; max and min hold the range to real pages.
  const int first = std::max(0, (wanted.top() - kGap) / pitch);
  const int last = std::min(pages_ - 1, (wanted.bottom() - kGap) / pitch);
  for (int page = first; page <= last; ++page) {
    const QRect place = pageRect(page);
    painter.drawImage(place.topLeft(), pageImage(page));
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1s.
    painter.drawRect(place.adjusted(0, 0, -1, -1));
  }
}

}  // namespace reports
