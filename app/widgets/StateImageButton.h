// Image buttons with four state images (normal, mouse-on, mouse-down, disabled) and their own click
// handling: the shown image follows the pointer, the mouse button and the enabled state, and the
// action (the clicked() signal) is sent only when the mouse is released over the button. Dragging
// out and back in before releasing still sends it; releasing outside sends nothing.
//
//   BriskPDFButton            images derived from one picture, or set one by one
//   BriskPDFSelectableButton  a toggle for drawing modes: while selected it looks pressed and sends
//                             nothing; only its owner releases it (setSelected(false))
//   BriskPDFColorButton       a flat rounded plate with a white title, drawn from a colour
//   BriskPDFColorMenuButton   a colour button that pops up its menu after sending its action
//   BriskPDFImageButton       a home-page tile: plate colour, icon column, white title
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>

#include <QMenu>

class QTimer;

class StateImageButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Shown { None, Normal, MouseOn, MouseDown, Disabled };

  explicit StateImageButton(QWidget* parent = nullptr);

  // Replaces the normal image and shows it at once.
  void setNormalImage(const QImage& image);
  // Replace the stored image only; it shows when the state next changes.
  void setMouseOnImage(const QImage& image);
  void setMouseDownImage(const QImage& image);
  void setDisableImage(const QImage& image);

  const QImage& normalImage() const { return m_imageNormal; }
  const QImage& mouseOnImage() const { return m_imageOn; }
  const QImage& mouseDownImage() const { return m_imageDown; }
  const QImage& disableImage() const { return m_imageDisable; }
  // The image on screen now and which state image it was taken from.
  const QImage& displayedImage() const { return m_displayed; }
  Shown shown() const { return m_shown; }

  QSize sizeHint() const override;
  // Puts the pointer's look away when the pointer is no longer over the button though no leave
  // event came (the window moved under a still pointer).
  void syncPointerLook();
  // A button that has just taken the place of another (Start once a job has ended, where Cancel
  // was) takes no press of the mouse or the keyboard until the event loop has run for `ms`
  // milliseconds: a click made at that place then was meant for the button that was there.
  void holdInput(int ms);
  bool inputHeld() const { return m_bInputHeld; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Whether the keyboard focus is drawn as the bold two-colour frame (coloured plates) instead of the
  // thin highlight ring.
  virtual bool boldFocusFrame() const { return false; }

  // Shows the look of the button at rest: disabled, or the enabled look.
  void showRestingState();
  // Shows a state image (its current content) and asks for a redraw.
  void showState(Shown which);
  const QImage& imageOf(Shown which) const;
  // The ending of a click released inside the button; sends the action.
  virtual void finishClick(const QPointF& releasePoint);
  // Whether the selectable button's selected state rules (pressed look, no action).
  virtual bool isHeldSelected() const { return false; }
  // Shown when the button becomes enabled.
  virtual Shown enabledLook() const { return Shown::Normal; }
  bool contains(const QPointF& point) const;
  void sendAction() { emit clicked(false); }

  QImage m_imageNormal;
  QImage m_imageOn;
  QImage m_imageDown;
  QImage m_imageDisable;

 private:
  QImage m_displayed;
  Shown m_shown = Shown::None;
  bool m_bTracking = false;  // a press inside is being tracked
  bool m_bInputHeld = false;
  QTimer* m_inputHold = nullptr;
};

// How long a Start button shown in place of Cancel takes no input (StateImageButton::holdInput):
// longer than a person takes to see the change and click.
inline constexpr int kReplacedButtonHoldMs = 500;

// The image with every pixel's alpha multiplied by `opacity` (what drawing it with the copy operation
// at that opacity gives).
QImage ImageWithOpacity(const QImage& image, double opacity);

class BriskPDFButton : public StateImageButton {
  Q_OBJECT
 public:
  explicit BriskPDFButton(QWidget* parent = nullptr);
  // Derives the four state images from one: normal = the image, mouse-down = alpha x 0.7,
  // mouse-on = the mouse-down look, disabled = alpha x 0.4. A null image clears the normal,
  // mouse-on and disabled images and leaves the rest.
  virtual void setImage(const QImage& image);

 protected:
  void finishClick(const QPointF& releasePoint) override;
};

class BriskPDFSelectableButton : public BriskPDFButton {
  Q_OBJECT
 public:
  explicit BriskPDFSelectableButton(QWidget* parent = nullptr);
  // As BriskPDFButton::setImage, but the mouse-on image is the given image at full opacity.
  void setImage(const QImage& image) override;
  void setSelected(bool selected);
  bool seleted() const { return m_bSelected; }

 protected:
  void leaveEvent(QEvent* event) override;
  void finishClick(const QPointF& releasePoint) override;
  bool isHeldSelected() const override { return m_bSelected; }
  Shown enabledLook() const override { return m_bSelected ? Shown::MouseDown : Shown::Normal; }

 private:
  bool m_bSelected = false;
};

// Where the title of a colour button goes, in image coordinates with y upward (the drawing flips
// it): x = (W - w) / 2 and y = (H - h) / 2, each truncated toward zero; pressed one right and one down.
QPointF ColorButtonTitleOrigin(QSizeF bounds, QSizeF title, bool pressed);

enum class ColorButtonState { Normal, MouseOn, MouseDown, Disabled };
// The plate colour of a coloured text button in each state: normal is the colour, opaque; mouse-on
// is it a little lighter and more saturated, opaque; mouse-down is it at alpha 0.8; disabled is it
// mostly greyed, at alpha 0.5.
QColor ColorButtonPlate(const QColor& color, ColorButtonState state);

class BriskPDFColorButton : public StateImageButton {
  Q_OBJECT
 public:
  explicit BriskPDFColorButton(QWidget* parent = nullptr);
  // Draws the four state images at the current size: a rounded plate (radius 5) in the state's
  // ColorButtonPlate colour, the title in opaque white in the system font of `fontSize` pixels (bold
  // when asked), centred; pressed one right and one down.
  void createImage(const QString& title, const QColor& color, int fontSize, bool bold);

 protected:
  void finishClick(const QPointF& releasePoint) override;
  bool boldFocusFrame() const override { return true; }
};

class BriskPDFColorMenuButton : public BriskPDFColorButton {
  Q_OBJECT
 public:
  explicit BriskPDFColorMenuButton(QWidget* parent = nullptr);
  // The menu popped up at the click after the action (not owned; none by default).
  void setPopupMenu(QMenu* menu) { m_menu = menu; }
  QMenu* popupMenu() const { return m_menu; }

 protected:
  void finishClick(const QPointF& releasePoint) override;

 private:
  QPointer<QMenu> m_menu;
};

// Layout of a home-page tile, in image coordinates with y upward: icon at
// (2 x (IW - iw) / 3, (H - ih) / 2) and title at (IW, (H - th) / 2), truncated toward zero; the
// pressed look moves both one right and one down.
struct TileLayout {
  QPointF icon;
  QPointF title;
};
TileLayout ImageButtonLayout(QSizeF bounds, QSizeF icon, double titleHeight, int imageWidth, bool pressed);

// The plate of a home-page tile under the pointer: its colour darker and a little more saturated,
// opaque, so that the tile's white title gains contrast.
QColor TilePointerPlate(const QColor& color);

class BriskPDFImageButton : public StateImageButton {
  Q_OBJECT
 public:
  explicit BriskPDFImageButton(QWidget* parent = nullptr);
  // Draws the four state images at the current size: the whole bounds in the plate colour, the icon
  // in the image column and the title in white. At rest all are opaque; under the pointer the plate
  // is TilePointerPlate and icon and title stay opaque; pressed and disabled, plate, icon and title
  // are at alpha 0.8 and 0.5. The title is set in the regular system font of `fontSize` pixels whatever
  // `fontName` and `bold` say. A null icon changes nothing.
  void setImage(const QImage& icon, const QString& title, const QString& fontName, int fontSize, bool bold,
                int imageWidth, int red, int green, int blue);
  // Shows the normal image.
  void resetNormal();
  QColor plateColor() const { return m_plate; }
  QString title() const { return m_title; }

 protected:
  void finishClick(const QPointF& releasePoint) override;
  bool boldFocusFrame() const override { return true; }

 private:
  QColor m_plate;
  QString m_title;
};
