// The promotion's painting, on its own 640 x 480 landscape page: the
// loading screen, the item, intro, link, alternate and list pages, the
// link button, soft keys and arrows, the bitmap text renderer over the
// promotion's glyph sheets; and game state 31, which hosts the promotion:
// it paints the page into an off-screen image, copies it into the portrait
// frame a quarter turn round in 80 x 60 tiles, turns the game's keys into
// promotion actions and goes back to the main menu when the visit ends.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "classlib/string.h"
#include "classlib/system.h"
#include "device/graphics.h"
#include "device/image.h"
#include "game/cgame.h"
#include "game/cgame_internal.h"
#include "game/xpr.h"
#include "runtime/array.h"

namespace {

using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr jint kWhite = 0xFFFFFF;
constexpr jint kBlack = 0x000000;
constexpr jint kRed = 0xFF0000;
constexpr jint kArrowBlue = 0x00B4EF;
constexpr jint kSelectionFrame = 0xFC7704;
constexpr jint kAltButtonColour = 0xFF7F00;
constexpr jint kPressedButtonColour = 0x5800F2;
constexpr jint kPressedButtonFrame = 0xDE9C00;
constexpr jint kGradientTop = 0xFAD12D;
constexpr jint kGradientBottom = 0xF14615;

// A missing table, a negative index and an index past the end all give null, which drawImage,
// widthOf and heightOf accept. A page without its picture therefore lays out as if the picture
// were 0 x 0.
Object* element(ObjectArray* a, jint i) {
  if (isNullRef(a) || i < 0 || i >= a->m_length) return nullptr;
  return a->get(i);
}

// A missing table or slot reads as 0, so callers cannot tell it from a stored 0.
jint intAt(IntArray* a, jint i) {
  if (isNullRef(a) || i < 0 || i >= a->m_length) return 0;
  return (*a)[i];
}

Image* commonImage(jint i) { return static_cast<Image*>(element(XPR::s_commonImages, i)); }
Image* pageImage(jint page) { return static_cast<Image*>(element(XPR::s_pageImages, page)); }
jint widthOf(Image* img) { return isNullRef(img) ? 0 : img->getWidth(); }
jint heightOf(Image* img) { return isNullRef(img) ? 0 : img->getHeight(); }

void drawImage(Graphics* g, Image* img, jint x, jint y, jint anchor) {
  if (!isNullRef(img)) g->drawImage(img, x, y, anchor);
}

// Only the first flag of the array counts; a missing or empty array means the normal layout.
bool altLayout() {
  BoolArray* flags = XPR::s_altLayoutFlags;
  return !isNullRef(flags) && flags->m_length > 0 && (*flags)[0] != 0;
}

// Measures text with the renderer: s_textWidth and s_textHeight.
void measure(String* text) {
  // The flag holds for one call: the renderer clears it and returns before it draws or puts
  // s_fontIndex back to 1, so a font chosen before measuring is still chosen afterwards.
  XPR::s_measureOnly = 1;
  XPR::drawWrappedText(text, nullptr, XPR::s_pageWidth, 0, 0, 0);
}

String* pageText() { return XPR::getText(XPR::s_pageTextIndex); }

// The alternate and list pages do not call this, so after one of them the rectangle still
// describes the page painted before it.
void setLinkImageRect(jint x, jint y, jint w, jint h) {
  XPR::s_linkImageX = x;
  XPR::s_linkImageY = y;
  XPR::s_linkImageWidth = w;
  XPR::s_linkImageHeight = h;
}

// Positions are percentages of the page height. At 480 the picture starts at 38 and the text is
// centred on 288, which leaves room for the button that layoutLinkButton puts at 384.
void paintAltPage(Graphics* g, jint cx, jint H) {
  drawImage(g, pageImage(XPR::s_currentPage), cx, H * 8 / 100, kAnchorTop | kAnchorHCenter);
  // The renderer ends each drawing with font 1, so another font has to be chosen right before the
  // call that needs it.
  if (altLayout()) XPR::s_fontIndex = 0;
  XPR::drawWrappedText(XPR::getText(XPR::s_textBase + XPR::kTextAltBody), g, XPR::s_pageWidth, cx, H * 60 / 100,
                       kAnchorVCenter | kAnchorHCenter);
}

void paintIntroPage(Graphics* g, jint cx, jint H) {
  Image* img = pageImage(XPR::s_currentPage);
  const jint iw = widthOf(img), ih = heightOf(img);
  const jint lh = XPR::s_lineHeight;
  Image* header = commonImage(10);
  const bool withHeader = H >= 128;
  // The picture area starts three fifths of the way down the header, so the two overlap; a header
  // 50 high moves it down by 30. The header is drawn after the picture and so lies on top.
  jint y = XPR::s_topMargin + (withHeader ? heightOf(header) : 0) * 3 / 5;
  // A thin bar above the picture, right of its centre, by picture width.
  if (iw > 220) {
    g->setColor(0xCCCCCC);
    g->fillRect(cx + 20, y, 3, 54);
    y += 54;
  } else if (iw > 140) {
    g->setColor(0xD7D7D7);
    g->fillRect(cx + 14, y, 2, 37);
    y += 37;
  } else if (iw > 100) {
    g->setColor(0xDCB9B8);
    g->fillRect(cx + 11, y, 1, 26);
    y += 26;
  }
  // From here on y is the picture's bottom edge, which the anchors below and the room left for the
  // banner text are measured from.
  y += ih;
  drawImage(g, img, cx, y, kAnchorBottom | kAnchorHCenter);
  drawImage(g, XPR::s_languageImage, cx + iw / 2 + 1, y, kAnchorBottom | kAnchorRight);
  setLinkImageRect(cx - iw / 2 - 1, y - ih, iw, ih);
  if (withHeader) drawImage(g, header, cx, XPR::s_topMargin, kAnchorTop | kAnchorHCenter);
  if (!isNullRef(XPR::s_bannerText)) {
    XPR::s_fontIndex = 2;
    // s_buttonY is current because paintPage lays the button out first. With lines of 20 and the
    // picture ending at 300, a button at 400 leaves 100 and the text is centred on 350. A button
    // at 330 leaves 30, less than two lines, so the text starts at 306, close under the picture.
    const jint rest = XPR::s_buttonY - y;
    if (rest < 2 * lh)
      XPR::drawWrappedText(XPR::s_bannerText, g, XPR::s_pageWidth, cx, y + lh / 3, kAnchorTop | kAnchorHCenter);
    else
      XPR::drawWrappedText(XPR::s_bannerText, g, XPR::s_pageWidth, cx, y + rest / 2, kAnchorVCenter | kAnchorHCenter);
  }
}

void paintLinkPage(Graphics* g, jint cx, jint H) {
  Image* img = pageImage(XPR::s_currentPage);
  const jint iw = widthOf(img), ih = heightOf(img);
  const jint gw = iw * 70 / 100;
  // The strip goes down before the picture and shows only where the picture lets it through. A 400
  // x 200 picture gets a strip of 280 x 100 around the page centre.
  XPR::fillGradient(g, cx - gw / 2, H / 2 - ih / 4, gw, ih / 2, kGradientTop, kGradientBottom);
  drawImage(g, img, cx, H / 2, kAnchorVCenter | kAnchorHCenter);
  // The rectangle stops one arrow width short of the picture on both sides, which keeps it apart
  // from the page arrows at the edges.
  const jint rw = iw - 2 * widthOf(commonImage(5));
  setLinkImageRect(cx - rw / 2, H / 2 - ih / 2, rw, ih);
  if (H >= 128) drawImage(g, commonImage(10), cx, XPR::s_topMargin, kAnchorTop | kAnchorHCenter);
  // A ready-made picture of the text takes the place of the rendered text.
  if (!isNullRef(XPR::s_linkPageTextImage)) {
    drawImage(g, XPR::s_linkPageTextImage, cx, H / 2, kAnchorVCenter | kAnchorHCenter);
    return;
  }
  String* text = pageText();
  measure(text);
  const jint th = XPR::s_textHeight;
  // The renderer leaves font 1 behind, so the index found here is saved and put back after the
  // drawing.
  const jint previous = XPR::s_fontIndex;
  XPR::s_fontIndex = 0;
  XPR::drawWrappedText(text, g, XPR::s_pageWidth, cx, H / 2 - th / 2, kAnchorTop | kAnchorHCenter);
  XPR::s_fontIndex = previous;
}

// Item pages and any other page that is not a list page: picture above,
// text below, the gaps shared out of the free height.
void paintItemPage(Graphics* g, jint cx, jint H) {
  Image* img = pageImage(XPR::s_currentPage);
  const jint iw = widthOf(img), ih = heightOf(img);
  const jint lh = XPR::s_lineHeight;
  const jint W = XPR::s_pageWidth;
  String* text = pageText();
  measure(text);
  const jint th = XPR::s_textHeight, tw = XPR::s_textWidth;
  Image* key = commonImage(12);
  Image* select = commonImage(9);
  // Height is kept free at the bottom only when the centred text is wide enough to run into the
  // corners. With a page of 640 and a key 60 wide, text wider than 520 reserves the key's height;
  // narrower text is tested against the smaller picture in the same way.
  jint reserve = 0;
  if (tw > W - 2 * widthOf(key))
    reserve = heightOf(key);
  else if (tw > W - 2 * widthOf(select))
    reserve = heightOf(select);
  jint free = std::max<jint>(0, H - (th + reserve + ih));
  bool compact = false;
  // Text of more than two lines is counted as two when half a line is less than the gap, which
  // widens the gaps. With H 480, picture 200, lines of 20, text 60 and reserve 30, free goes from
  // 190 to 210 and the gap becomes 70.
  if (2 * lh < th && lh / 2 < free / 3) {
    free = std::max<jint>(0, H - (2 * lh + reserve + ih));
    compact = true;
  }
  jint gap = free / 3;
  // The reserve is given up again if the text still ends above the key. In the same example m goes
  // from 220 to 240, and 60 + 2 * 80 + 200 = 420 is below 480 - 30 = 450, so the gap becomes 80.
  if (reserve > 0) {
    jint m = std::max<jint>(0, H - (th + ih));
    if (2 * lh < th && th - 2 * lh < m / 3) {
      m = std::max<jint>(0, H - (2 * lh + ih));
      compact = true;
    }
    if (th + 2 * (m / 3) + ih < H - heightOf(key)) gap = m / 3;
  }
  drawImage(g, img, cx, gap, kAnchorTop | kAnchorHCenter);
  const jint rw = iw - 2 * widthOf(commonImage(5));
  setLinkImageRect(cx - rw / 2, gap, rw, ih);
  if (altLayout()) XPR::s_fontIndex = 0;
  // One gap lies above the picture and one between picture and text. Compact text moves up by half
  // a line, so in the example it starts at 200 + 160 - 10 = 350 and ends at 410.
  XPR::drawWrappedText(text, g, W, cx, ih + 2 * gap - (compact ? lh / 2 : 0), kAnchorTop | kAnchorHCenter);
}

void paintPageArrows(Graphics* g, jint H) {
  const jlong now = java_lang_System::currentTimeMillis();
  // The offset runs 4, 3, 2, 1, 0, 1, 2, 3 in steps of 80 ms, so the arrows swing in and out once
  // every 640 ms.
  const jint phase = std::abs(jint((now / 80) % 8) - 4);
  // Read once, so both arrows are judged by the same pen action even if the UI thread changes it
  // meanwhile.
  const jint pointer = XPR::s_pointerAction.load();
  const bool leftLit = XPR::s_leftArrowHighlight || pointer == XPR::kActionLeft;
  const bool rightLit = XPR::s_rightArrowHighlight || pointer == XPR::kActionRight;
  Image* left = commonImage(leftLit ? 4 : 5);
  Image* right = commonImage(rightLit ? 6 : 7);
  if (leftLit) ++XPR::s_arrowHighlightFrames;
  if (rightLit) ++XPR::s_arrowHighlightFrames;
  // x is the left arrow's right edge, and the right arrow mirrors it from the other side. An arrow
  // 20 wide at phase 0 gives 21, one pixel clear of the page edge.
  const jint x = phase + widthOf(left) + 1;
  drawImage(g, left, x, H / 2, kAnchorVCenter | kAnchorRight);
  drawImage(g, right, XPR::s_pageWidth - x, H / 2, kAnchorVCenter | kAnchorLeft);
  // The highlight flags go out in the frame that brings the count to 5 or more; two lit arrows
  // count twice per frame. An arrow under the pen stays lit regardless, since the pen action is
  // tested anew in each paint.
  if (XPR::s_arrowHighlightFrames > 4) {
    XPR::s_leftArrowHighlight = 0;
    XPR::s_rightArrowHighlight = 0;
    XPR::s_arrowHighlightFrames = 0;
  }
}

// The list's names (lists 0, 1 and 2).
ObjectArray* listNames(jint k) {
  if (k == 0) return XPR::s_list0Names;
  if (k == 1) return XPR::s_list1Names;
  if (k == 2) return XPR::s_list2Names;
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------------ paint

void XPR::paint(Graphics* g) {
  // This returns before touching the clip or the page. A page state without a case below draws
  // nothing either, so the image keeps what was painted last.
  if (!s_enabled || isNullRef(g)) return;
  const jint W = s_pageWidth, H = s_pageHeight;
  setClip(g, 0, 0, W, H);
  switch (s_pageState.load()) {
    case kPageLoading: {
      g->setColor(kBlack);
      g->fillRect(0, 0, W, H);
      drawProgressBar(g, H / 2, W * 3 / 4, s_loadStep, s_loadStepLimit);
      String* text = s_loadingText;
      if (!isNullRef(text)) {
        String* trimmed = text->trim();
        // Trimming only decides whether there is anything to show; the text is drawn with its own
        // blanks.
        if (!isNullRef(trimmed) && trimmed->length() > 0) {
          g->setColor(kWhite);
          g->drawString(text, W / 2, H / 2 - 5, kAnchorBottom | kAnchorHCenter);
        }
      }
      break;
    }
    case kPageBrowsing: {
      paintPage(g);
      // A link action that did not come from the left soft key keeps the button on screen.
      // Otherwise it blinks, shown from 501 to 999 ms of each second.
      const bool held = s_pointerAction.load() == kActionLink && s_leftSoftKeyTouched.load() == 0;
      if (java_lang_System::currentTimeMillis() % 1000 > 500 || held) drawLinkButton(g);
      break;
    }
    default:
      break;
  }
}

void XPR::drawProgressBar(Graphics* g, jint y, jint width, jint step, jint total) {
  const jint x = (s_pageWidth - width) / 2;
  g->setColor(kWhite);
  g->drawRect(x, y, width, 6);
  // Without a total only the empty frame is drawn, and the division below is never reached with 0.
  if (total <= 0) return;
  g->setColor(kRed);
  // The step is capped at the total so that the bar stays inside its frame, and the extra pixel
  // makes step 0 visible. A width of 480 at step 3 of 10 gives 3 * 476 / 10 + 1 = 143.
  g->fillRect(x + 2, y + 2, std::min(step, total) * (width - 4) / total + 1, 3);
}

void XPR::paintPage(Graphics* g) {
  const jint W = s_pageWidth, H = s_pageHeight, cx = W / 2;
  // This has to come before the page painters: paintIntroPage reads s_buttonY, and paint calls
  // drawLinkButton with the same rectangle afterwards.
  layoutLinkButton();
  g->setColor(altLayout() ? kBlack : kWhite);
  g->fillRect(0, 0, W, H);
  const jint page = s_currentPage;
  // The order of the tests matters: a list page wins over all page numbers, and the item layout
  // takes whatever is left.
  if (s_isListPage)
    paintListPage(g);
  else if (altLayout() && page == s_altPage)
    paintAltPage(g, cx, H);
  else if (page == s_introPage)
    paintIntroPage(g, cx, H);
  else if (page == s_linkPage)
    paintLinkPage(g, cx, H);
  else
    paintItemPage(g, cx, H);
  drawSoftKeys(g);
  // The arrows come last so that they lie over the picture.
  if (getAvailableCount() >= 2) paintPageArrows(g, H);
}

// The layout is worked out anew in every paint and left in statics: row position and size, the
// number of visible rows, and the arrow positions.
void XPR::paintListPage(Graphics* g) {
  const jint W = s_pageWidth, H = s_pageHeight, cx = W / 2;
  const jint lh = s_lineHeight;
  const jint k = s_currentList;
  const jint e = s_listEntryCount, f = s_firstVisibleRow, s = s_selectedRow;
  auto* images = static_cast<ObjectArray*>(element(s_listImages, k));
  auto* entryNames = static_cast<IntArray*>(element(s_listEntryNames, k));
  auto* textIndices = static_cast<IntArray*>(element(s_listTextIndices, k));
  ObjectArray* names = listNames(k);
  const jint lastName = isNullRef(names) ? -1 : names->m_length - 1;
  // 1-2: header picture and title.
  jint y = s_topMargin;
  if (H > 128) {
    Image* img = pageImage(s_currentPage);
    drawImage(g, img, cx, s_topMargin, kAnchorTop | kAnchorHCenter);
    y += heightOf(img);
  }
  String* title = pageText();
  s_fontIndex = 2;
  drawWrappedText(title, g, W, cx, y, kAnchorTop | kAnchorHCenter);
  // 3-5: rows that fit, centred in the free height. A zero line height
  // with no entry picture still gives rows of one pixel.
  Image* firstEntryImage = static_cast<Image*>(element(images, intAt(entryNames, 0)));
  // A row holds two text lines or the first entry's picture, whichever is higher. The minimum of 1
  // also keeps the divisions by rowH below from dividing by zero.
  const jint rowH = std::max<jint>(1, std::max(2 * lh, heightOf(firstEntryImage)));
  measure(title);
  jint top = y + s_textHeight;
  // avail1 is the height centred on the middle of the page that starts under the title; avail2
  // reaches down to just above the soft keys. With H 480, top 120 and a key 40 high they are 240
  // and 318.
  const jint avail1 = (H / 2 - top) * 2;
  const jint avail2 = H - heightOf(commonImage(12)) - 2 - top;
  const jint margin = H * 7 / 100;
  jint visible = e;
  // With the same numbers and rows of 50, four entries fit avail1 and start at 140, centred on
  // 240. Five fit only avail2 and start at 154. Eight do not fit either, so the 33-pixel margins
  // for the arrows come off and 252 / 50 leaves five visible rows.
  if (avail1 / rowH >= e) {
    top = top + avail1 / 2 - e * rowH / 2;
  } else {
    if (avail2 / rowH < e) visible = (avail2 - 2 * margin) / rowH;
    top = top + avail2 / 2 - visible * rowH / 2;
  }
  s_visibleRows = visible;
  // 6: only the arrows that can move.
  const jint pointer = s_pointerAction.load();
  if (visible < e) {
    // The arrow's tip is at the outer edge of its margin, so the down arrow is drawn from the
    // bottom of the band, but both stored values are the band's top edge. They are written only
    // when the arrow is drawn and otherwise keep their old value.
    if (f >= 1) {
      drawArrow(g, cx, top - margin, margin, pointer == kActionUp ? kArrowBlue : kWhite, 1, 0);
      s_upArrowY = top - margin;
    }
    if (visible + f < e) {
      drawArrow(g, cx, top + visible * rowH + margin, margin, pointer == kActionDown ? kArrowBlue : kWhite, 1, 1);
      s_downArrowY = top + visible * rowH;
    }
  }
  // 7-8: the rows.
  const jint w5 = widthOf(commonImage(5));
  // One and a half arrow widths stay free on each side, a little more on a landscape page. With W
  // 640 and arrows 20 wide the row is 640 - 60 - 10 = 570 wide and starts at 35.
  jint rowWidth = W - 3 * w5;
  if (H < W) rowWidth -= w5 / 2;
  const jint rowX = cx - rowWidth / 2;
  s_rowX = rowX;
  s_rowWidth = rowWidth;
  const jint iconX = rowX + W / 100;
  // The width of picture 0 sets the text column for all rows, so the texts line up even when the
  // pictures differ in width.
  const jint textX = iconX + widthOf(static_cast<Image*>(element(images, 0))) + W / 100;
  for (jint r = f; r < f + visible && r < e; ++r) {
    const jint centreY = top + rowH / 2 + 1 + (r - f) * rowH;
    // A row leads to its name number first, and that number, not the row, selects both the picture
    // and the text.
    const jint name = intAt(entryNames, r);
    drawImage(g, static_cast<Image*>(element(images, name)), iconX, centreY, kAnchorVCenter | kAnchorLeft);
    // The last name, and every row of list 2, is drawn in font 2. The choice is made per row
    // because the renderer falls back to font 1 after each text.
    s_fontIndex = (name == lastName || k == 2) ? 2 : 1;
    drawWrappedText(getText(intAt(textIndices, name)), g, W, textX, centreY, kAnchorVCenter | kAnchorLeft);
  }
  // 9: the selection frame.
  s_rowsTop = top;
  s_rowHeight = rowH;
  // The selection has to lie within the visible rows, or the frame lands outside them. With top
  // 154, rows of 50, first row 1 and selection 3 it is drawn at 254.
  s_highlightY = top + (s - f) * rowH;
  g->setColor(kSelectionFrame);
  g->drawRect(rowX, s_highlightY, rowWidth, rowH);
}

// x and y give the arrow's tip. A full blue triangle is drawn first and a smaller one in the given
// colour over it, which leaves a blue outline. Without the vertical flag the arrow points right,
// or left when pointsDown is set.
void XPR::drawArrow(Graphics* g, jint x, jint y, jint size, jint colour, jboolean vertical, jboolean pointsDown) {
  const jint dir = pointsDown ? -1 : 1;
  // Half the base, rounded so that the base of 2c + 1 pixels never exceeds the size: 33 gives 16
  // and a base of 33, while 32 gives 15 and a base of 31.
  const jint c = (size - ((size & 1) == 0 ? 1 : 0)) >> 1;
  const jint h = dir * c;
  g->setColor(kArrowBlue);
  if (vertical)
    g->fillTriangle(x, y, x - c, y + h, x + c, y + h);
  else
    g->fillTriangle(x, y, x - h, y - c, x - h, y + c);
  g->setColor(colour);
  if (vertical) {
    // The inner triangle starts one pixel behind the tip and ends one before the base. With c 16
    // and an upward tip at 100 the outline spans 100 to 116 and the filling 101 to 115.
    const jint l = y + dir * (c - 1);
    g->fillTriangle(x, y + dir, x - c + 2, l, x + c - 2, l);
  } else {
    const jint l = x + (1 - c) * dir;
    g->fillTriangle(x - dir, y, l, y - c + 2, l, y + c - 2);
  }
}

// ------------------------------------------------------------ link button

void XPR::layoutLinkButton() {
  const jint H = s_pageHeight;
  measure(getText(s_buttonTextIndex));
  const jint th = s_textHeight, tw = s_textWidth;
  const jint sw = getCharMetric(' ', s_metricColumnWidth), sh = getCharMetric(' ', s_metricColumnHeight);
  jint height = th + sh / 3;
  // Height and text height are made both even or both odd, so the space above and below the text
  // is equal. Text 20 high with a space glyph 15 high gives 25, raised to 26, which leaves 3 on
  // each side.
  if (((height + th) & 1) != 0) ++height;
  const jint width = tw + sw / 2;
  s_buttonHeight = height;
  s_buttonWidth = width;
  s_buttonX = s_pageCenterX - width / 2;
  const jint page = s_currentPage;
  const bool alt = altLayout() && page == s_altPage;
  // On a page that matches neither test s_buttonY keeps its earlier value. The alternate page
  // first gets the centred position and is then moved to 80 percent of the height.
  if ((page >= 0 && page < s_itemCount) || alt)
    s_buttonY = H / 2 - height / 2;
  else if (page == s_introPage || page == s_linkPage)
    s_buttonY = s_bottomButtonY - height / 2;
  if (alt) s_buttonY = H * 80 / 100;
}

void XPR::drawLinkButton(Graphics* g) {
  if (!s_pageHasLink) return;
  const jint x = s_buttonX, y = s_buttonY, w = s_buttonWidth, h = s_buttonHeight;
  jint colour = altLayout() ? kAltButtonColour : s_buttonColour;
  // The same test as in paint: touching the soft key does not show the button as pressed. The two
  // outlines lie directly around the filled area, which is h + 1 rows high.
  if (s_pointerAction.load() == kActionLink && s_leftSoftKeyTouched.load() == 0) {
    g->setColor(kPressedButtonFrame);
    g->drawRect(x - 2, y - 2, w + 3, h + 4);
    g->drawRect(x - 1, y - 1, w + 1, h + 2);
    colour = kPressedButtonColour;
  }
  g->setColor(colour);
  g->fillRect(x, y, w, h + 1);
  s_fontIndex = 0;
  drawWrappedText(getText(s_buttonTextIndex), g, s_pageWidth, s_pageCenterX, y + h / 2,
                  kAnchorVCenter | kAnchorHCenter);
}

void XPR::drawSoftKeys(Graphics* g) {
  if (s_useCommands) return;
  const jint W = s_pageWidth, H = s_pageHeight;
  const jint pointer = s_pointerAction.load();
  // A select action alone does not light the left key; the soft-key flag has to be set as well.
  Image* leftBack = commonImage(pointer == kActionSelect && s_leftSoftKeyTouched.load() != 0 ? 13 : 12);
  Image* rightBack = commonImage(pointer == kActionBack ? 13 : 12);
  drawImage(g, leftBack, s_softKeyMarginLeft, H - 2, kAnchorBottom | kAnchorLeft);
  drawImage(g, rightBack, W - s_softKeyMarginRight, H - 2, kAnchorBottom | kAnchorRight);
  Image* key = commonImage(12);
  Image* select = commonImage(9);
  Image* back = commonImage(8);
  // The pictures are anchored at their bottom, so y is shifted to centre them on the key. A key 40
  // high and a picture 20 high give H - 12, and both are then centred on H - 22.
  const jint y = H - 2 + heightOf(select) / 2 - heightOf(key) / 2;
  drawImage(g, select, s_softKeyMarginLeft + widthOf(key) / 2 - widthOf(select) / 2, y, kAnchorBottom | kAnchorLeft);
  drawImage(g, back, W - s_softKeyMarginRight + widthOf(back) / 2 - widthOf(key) / 2, y, kAnchorBottom | kAnchorRight);
}

void XPR::fillGradient(Graphics* g, jint x, jint y, jint width, jint height, jint fromRgb, jint toRgb) {
  // The height is cut before the colours are spread, so a strip that reaches past the page still
  // runs through nearly its whole colour range.
  if (y + height > s_pageHeight) height = s_pageHeight - y;
  if (height <= 0) return;
  const jint fr = (fromRgb >> 16) & 0xFF, fg = (fromRgb >> 8) & 0xFF, fb = fromRgb & 0xFF;
  const jint tr = (toRgb >> 16) & 0xFF, tg = (toRgb >> 8) & 0xFF, tb = toRgb & 0xFF;
  const jint x2 = x + std::min(width, s_pageWidth - x);
  for (jint k = 0; k < height; ++k) {
    // The last row stays one step short of the end colour. With a height of 100, row 50 has red
    // 250 + (241 - 250) * 50 / 100 = 246.
    g->setColorRGB(fr + (tr - fr) * k / height, fg + (tg - fg) * k / height, fb + (tb - fb) * k / height);
    g->drawLine(x, y + k, x2, y + k);
  }
}

// A negative origin moves to 0 without shortening the width or height, and both are limited to the
// page size.
void XPR::setClip(Graphics* g, jint x, jint y, jint w, jint h) {
  g->setClip(std::max<jint>(x, 0), std::max<jint>(y, 0), std::min(w, s_pageWidth), std::min(h, s_pageHeight));
}

// ---------------------------------------------------------- text renderer

// Units are measured into at most kLineWidthCount lines: a break (newline,
// or backslash and capital N) that would open one more line counts as an
// ordinary unit, in the measure and in the drawing alike. A backslash
// followed by anything else stands for itself and hides the unit after it.
void XPR::drawWrappedText(String* text, Graphics* g, jint, jint x, jint y, jint anchor) {
  // The unnamed width parameter has no effect: lines end only at breaks in the text. Null text
  // counts as empty, which still measures as one line high.
  const std::u16string units = isNullRef(text) ? std::u16string() : String::toUnits(text);
  const jint n = jint(units.size());
  const jint sp = s_charSpacing, lh = s_lineHeight;
  const jint colW = s_metricColumnWidth;
  auto glyphWidth = [&](jint c) { return getCharMetric(c, colW); };
  auto isBreak = [&](jint i, jint line) {
    // Both passes use this one test, so their line numbers stay in step and the index into widths
    // stays within the array.
    if (line >= kLineWidthCount - 1) return false;
    if (units[size_t(i)] == u'\n') return true;
    return units[size_t(i)] == u'\\' && i + 1 < n && units[size_t(i + 1)] == u'N';
  };
  // 1: measure.
  std::array<jint, kLineWidthCount> widths{};
  const jint gap = (s_pageWidth <= 176 && intAt(s_pageKinds, s_currentPage) == kItemPageKind) ? 2 : 0;
  jint line = 0, widest = 0, width = 0;
  for (jint i = 0; i < n; ++i) {
    const jint c = units[size_t(i)];
    if (isBreak(i, line)) {
      // Each glyph adds the spacing after it, so the last one is taken off again: two glyphs of 8
      // with spacing 1 make 17.
      widths[size_t(line)] = width - sp;
      widest = std::max(widest, widths[size_t(line)]);
      ++line;
      width = 0;
      if (c == u'\\') ++i;
    } else if (c == u'\\') {
      width += glyphWidth(c) + sp;
      ++i;
    } else if (c == 0 || c == 1) {
      // Markers: no width.
    } else {
      width += glyphWidth(c) + sp;
    }
  }
  widths[size_t(line)] = width - sp;
  widest = std::max(widest, widths[size_t(line)]);
  if (IntArray* table = s_lineWidths; !isNullRef(table))
    for (jint i = 0; i < kLineWidthCount && i < table->m_length; ++i) (*table)[i] = widths[size_t(i)];
  // Left for the caller in the statics, whether the text is then drawn or only measured. Three
  // lines of 20 with a gap of 2 are 64 high.
  s_textWidth = widest;
  s_textHeight = (line + 1) * lh + gap * line;
  // 2.
  if (s_measureOnly || isNullRef(g)) {
    s_measureOnly = 0;
    return;
  }
  // 3: placement.
  jint top = y + gap * line / 2;
  if (anchor & kAnchorBottom)
    top -= s_textHeight;
  else if (anchor & kAnchorVCenter)
    top -= s_textHeight / 2;
  setClip(g, 0, 0, s_pageWidth, s_pageHeight);
  // 4: the glyphs.
  auto* sheet = static_cast<Image*>(isNullRef(s_fontImages) || s_fontIndex < 0 || s_fontIndex >= s_fontImages->m_length
                                        ? nullptr
                                        : s_fontImages->get(s_fontIndex));
  const jint space = glyphWidth(' ') + sp;
  jint drawLine = 0;
  bool lineStart = true;
  jint x0 = x;
  for (jint i = 0; i < n; ++i) {
    if (lineStart) {
      x0 = x;
      if (anchor & kAnchorRight)
        x0 -= widths[size_t(drawLine)];
      else if (anchor & kAnchorHCenter)
        x0 -= widths[size_t(drawLine)] / 2;
    }
    jint c = units[size_t(i)];
    if (isBreak(i, drawLine)) {
      ++drawLine;
      // Drawn lines are two pixels closer than s_textHeight counts: with lines of 20 and no gap
      // the second one starts 18 below the first.
      top += lh + gap - 2;
      lineStart = true;
      if (c == u'\\') ++i;
      continue;
    }
    if (lineStart) {
      lineStart = false;
      // No look-back before the text's start.
      if (i >= 2 && units[size_t(i - 2)] == u' ') x0 -= space / 2;
      // A leading space is replaced by a shift of half its width, so centred text stays centred
      // without it. A line measured at 100 with a space of 10 starts at x - 50 + 5, and its
      // remaining 90 pixels are centred on x.
      if (c == u' ') {
        x0 += space / 2;
        continue;
      }
    }
    if (c == u'\\') ++i;  // the backslash is drawn, the next unit skipped
    const jint w = glyphWidth(c), h = getCharMetric(c, s_metricColumnHeight);
    if (!isNullRef(sheet) && w > 0 && h > 0) {
      // The clip is narrowed to this glyph's cell, so it has to be opened to the whole page again
      // after the loop.
      setClip(g, x0, top, w, h);
      g->drawRegion(sheet, getCharMetric(c, s_metricColumnX), getCharMetric(c, s_metricColumnY), w, h, kTransNone,
                    x0, top, kAnchorTop | kAnchorLeft);
    }
    x0 += w + sp;
  }
  // 5.
  setClip(g, 0, 0, s_pageWidth, s_pageHeight);
  // Font 1 is the default for the next text, so callers choose another one before each drawing.
  s_fontIndex = 1;
}

// -------------------------------------------------------- host state 31

void XPR::copyPageToScreen(Graphics* screen, Image* page) {
  if (isNullRef(screen) || isNullRef(page)) return;
  // Each 80 x 60 tile turns into 60 x 80, so the page's y counts back from the right edge, 480 -
  // 60 = 420, and its x becomes the frame's y. Tile (0, 0) lands at (420, 0) and tile (560, 420)
  // at (0, 560).
  for (jint tx = 0; tx < 640; tx += 80)
    for (jint ty = 0; ty < 480; ty += 60)
      screen->drawRegion(page, tx, ty, 80, 60, kTransRot90, 420 - ty, tx, kAnchorTop | kAnchorLeft);
}

namespace {

// The game key released in this frame as a promotion action.
jint actionOfKey(jint key) {
  switch (key) {
    case 1:
    case 8:
      return XPR::kActionUp;
    case 2:
    case 14:
      return XPR::kActionDown;
    case 3:
    case 10:
      return XPR::kActionLeft;
    case 4:
    case 12:
      return XPR::kActionRight;
    case 5:
    case 18:
      return XPR::kActionSelect;
    case 19:
      return XPR::kActionBack;
    // The empty action still goes to XPR::update, which therefore runs in every update message
    // that finds a game instance.
    default:
      return XPR::kActionNone;
  }
}

// Image and Graphics are replaced together so that they always belong to each other. If no image
// is created both are null, and then paint and copyPageToScreen return without drawing.
void setPageImage(cGame* game, jint w, jint h) {
  if (isNullRef(game)) return;
  game->m_image = Image::createImageWithSize(w, h);
  game->m_imageGraphics = isNullRef(game->m_image) ? nullptr : game->m_image->getGraphics();
}

constexpr jint kTextLoading = 33;
constexpr jint kStateMainMenu = 6;

}  // namespace

void cGame::statePromotion(jint message) {
  cGame* game = s_instance;
  switch (message) {
    case kMsgEnter:
      setSoftKeys(-1, -1, 0);
      setPageImage(game, 640, 480);
      XPR::start(gameflow::gameText(kTextLoading, "cGame::statePromotion"), 0);
      stopAllChannels();
      break;
    case kMsgUpdate: {
      const jint action = actionOfKey(getReleasedKey());
      if (isNullRef(game)) break;
      // The page is painted into the landscape image with the game's
      // Graphics set aside, then copied into the portrait frame.
      game->m_savedGraphics = s_graphics;
      s_graphics = game->m_imageGraphics;
      XPR::paint(game->m_imageGraphics);
      s_graphics = game->m_savedGraphics;
      game->m_savedGraphics = nullptr;
      // This has to follow the restoring of s_graphics, which until then is the landscape image's
      // own Graphics.
      XPR::copyPageToScreen(s_graphics, game->m_image);
      // The action is handled after the page has been painted and copied, so its effect shows in
      // the next frame. A result of 1 ends the visit, and the 1 x 1 image then replaces the large
      // one in the game's fields.
      if (XPR::update(action) == 1) {
        s_restartMenuMusic = 1;
        setState(kStateMainMenu);
        setPageImage(game, 1, 1);
      }
      break;
    }
    case kMsgResume:
      XPR::setPaused(0);
      break;
    case kMsgPause:
      XPR::setPaused(1);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------- registration

void XPR::registerScreen() {
  cGame::setStateHandler(cGame::kStatePromotion, cGame::statePromotion);
  // The canvas's pointer slots run the hit test on the UI thread under the
  // game lock: press and drag store the action under the pen, a release
  // with an action stores it for the next update (flag 1: pending); the
  // left-soft-key flag is cleared by release and drag.
  PromotionPointerHooks hooks;
  hooks.getPointerAction = getPointerAction;
  // The hooks get the addresses of the statics themselves, so the painters see a press in the next
  // paint without any call in between.
  hooks.pressedAction = &s_pointerAction;
  hooks.releasedAction = &s_action;
  hooks.releaseFlag1 = &s_pointerActionPending;
  hooks.releaseFlag2 = &s_leftSoftKeyTouched;
  cGameDraw::setPromotionPointerHooks(hooks);
}
