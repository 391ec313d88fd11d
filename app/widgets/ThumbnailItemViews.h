// The item views of the thumbnail screens' grids (130 x 150): the thumbnail and its caption
// supplied by the screen, small delete and turn buttons that show while the pointer is over the
// view, and a blue frame while the item is selected. A button click posts a notification through
// NotificationCenter::defaultCenter() at once, with the item view as sender and as the value of
// the user-info key ("DeleteItem" for delete, "RotateItem" for the turns); the screen finds the
// item whose view it is and acts on it.
//
//   view                              screen          buttons              names posted
//   BriskCollectionItemView           images to PDF   delete, left, right  "DeleteImageItem",
//                                                                          "RotateLeftImageItem",
//                                                                          "RotateRightImageItem"
//   RearrangePDFCollectionItemView    rearrange       delete, left, right  "DeletePDFPageItem",
//                                                                          "RotateLeftPDFPageItem",
//                                                                          "RotateRightPDFPageItem"
//   BriskPDFCollectionItemView        combine         delete               "DeletePDFItem"
//
// Buttons (20 x 21, images "close-thumbnail", "rotate-left", "rotate-right"): delete at (106, 3),
// turn left at (66, 3), turn right at (86, 3); hidden at first. The selection frame is 2 pixels
// wide in pure blue around (3, 3, 124, 144).
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class BriskPDFButton;

// The notification names of one kind of item view; a null name: that button does not exist.
struct CItemViewNames {
  const char* deleteItem;
  const char* rotateLeft;
  const char* rotateRight;
};

enum class EThumbnailItemKind { PdfFile, Image, PdfPage };

class BriskCollectionItemView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 130;
  static constexpr int kHeight = 150;
  static constexpr int kThumbSide = 122;

  explicit BriskCollectionItemView(QWidget* parent = nullptr);
  ~BriskCollectionItemView() override;

  // The names a kind of item view posts.
  static const CItemViewNames& Names(EThumbnailItemKind kind);
  // A new item view of that kind.
  static BriskCollectionItemView* Create(EThumbnailItemKind kind, QWidget* parent);
  const CItemViewNames& names() const { return m_names; }

  // ---- what the screen shows in it
  void setImage(const QImage& image);
  // The caption is shortened in the middle to the width; its tooltip is the whole text.
  void setCaption(const QString& caption);
  const QImage& image() const { return m_image; }
  const QString& caption() const { return m_caption; }

  // ---- state
  // Draws the selection frame or not.
  void setIsSelected(bool selected);
  bool isSelected() const { return m_bSelected; }
  // The position number the screen keeps in the view.
  void setIndex(int index) { m_index = index; }
  int index() const { return m_index; }
  // Whether hovering may show the buttons. Off hides them at once; on shows nothing until the
  // pointer next enters.
  void setShowButton(bool show);
  bool showButton() const { return m_bShowButton; }
  // Each button hidden exactly when `show` is false.
  void doShowButton(bool show);
  // Hides or shows the buttons now and redraws.
  void setButtonHidden(bool hidden);
  // Whether the buttons are on show now.
  bool buttonsShown() const;

  BriskPDFButton* deleteButton() const { return _btnDelete; }
  BriskPDFButton* rotateLeftButton() const { return _btnRotateLeft; }    // null on combine's view
  BriskPDFButton* rotateRightButton() const { return _btnRotateRight; }  // null on combine's view

  // The buttons' actions: post this view's notification.
  void clickBtnDelete();
  void clickBtnRotateLeft();
  void clickBtnRotateRight();

 protected:
  BriskCollectionItemView(const CItemViewNames& names, QWidget* parent);
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  BriskPDFButton* makeButton(const char* imageName, int x, void (BriskCollectionItemView::*action)());

  CItemViewNames m_names;
  bool m_bSelected = false;
  int m_index = 0;
  bool m_bShowButton = false;
  BriskPDFButton* _btnDelete = nullptr;
  BriskPDFButton* _btnRotateLeft = nullptr;
  BriskPDFButton* _btnRotateRight = nullptr;
  QImage m_image;
  QString m_caption;
};

class RearrangePDFCollectionItemView : public BriskCollectionItemView {
  Q_OBJECT
 public:
  explicit RearrangePDFCollectionItemView(QWidget* parent = nullptr);
};

class BriskPDFCollectionItemView : public BriskCollectionItemView {
  Q_OBJECT
 public:
  explicit BriskPDFCollectionItemView(QWidget* parent = nullptr);
};
