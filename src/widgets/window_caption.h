// A caption label whose text is placed by its ink, not by its font's line.
//
// The captions are one line of bold Arabic in a box 21 pixels high, as designed. A face that shapes
// Arabic well (the stand-in where the designed one is missing) has a line far taller than that:
// ascent for the marks above, descent for the dots below. Centred by that line, the dots of
// "الغياب" and "التاريخ" fall below the box and are cut. Centred by where the letters really
// are, the same text at the same size fits the same box whole.
#pragma once

#include <QLabel>

namespace widgets {

class CaptionLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CaptionLabel(const QString& text, QWidget* parent = nullptr);

  // Keeps the designed size where the text fits the box whole; a face standing in for the designed
  // one may be wider or taller, and is then set a pixel smaller at a time until it fits, rather
  // than being cut off. Call once the label has its place, size and font.
  void fitToBox();

  // Where the text's ink lies in the label, as painted.
  QRectF inkArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void measureInk() const;
  QPointF textOrigin() const;

  // Where the ink of the text last measured lies, relative to its baseline.
  mutable QString inkText_;
  mutable QFont inkFont_;
  mutable double inkTop_ = 0;
  mutable double inkBottom_ = 0;
};

}  // namespace widgets
