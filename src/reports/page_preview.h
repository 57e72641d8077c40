// The pages of a report one under the other, as the preview shows them. Only the pages in sight
// are painted, when they come into sight: a report of thousands of pages costs the memory of the
// few on screen, not of all of them.
#pragma once

#include <list>
#include <memory>
#include <utility>

#include <QImage>
#include <QWidget>

#include "reports/printed_report.h"

namespace reports {

class PagePreview : public QWidget {
  Q_OBJECT

 public:
  PagePreview(int pageWidth, QWidget* parent = nullptr);

  // Shows the pages of `document` (laid out already); null shows none.
  void setDocument(std::shared_ptr<const PrintedReport> document);
  int pageCount() const { return pages_; }
  // Where page `page` (0-based) stands in this widget.
  QRect pageRect(int page) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& pageImage(int page);

  int pageWidth_;
  int pageHeight_;
  int pages_ = 0;
  std::shared_ptr<const PrintedReport> document_;
  std::list<std::pair<int, QImage>> painted_;  // the pages painted last, newest first
};

}  // namespace reports
