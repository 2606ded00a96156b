// The promotion's page state machine, advanced once per frame by its host
// state: loading the visit's resources step by step, browsing the offered
// pages and the list pages, handing the chosen link to the link thread,
// and the end of the visit. Also the touch hit test, which the canvas's
// pointer slots call on the UI thread under the game lock (the game thread
// runs the update under the same lock), and the command listener.
#include <algorithm>

#include "classlib/string.h"
#include "classlib/system.h"
#include "device/command.h"
#include "device/image.h"
#include "game/xpr.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/object_manager.h"

namespace {

using Image = javax_microedition_lcdui_Image;
using Command = javax_microedition_lcdui_Command;

// Element i of an object array, or null for a missing array or index.
Object* element(ObjectArray* a, jint i) {
  // Callers chain lookups without checks of their own: a missing table gives null, and a lookup in
  // that null table gives null again.
  if (isNullRef(a) || i < 0 || i >= a->m_length) return nullptr;
  return a->get(i);
}

// A write to a missing table or slot is dropped without notice, so the tables must exist before
// the steps that fill them run.
void setElement(ObjectArray* a, jint i, Object* value) {
  if (isNullRef(a) || i < 0 || i >= a->m_length) return;
  a->set(i, value);
}

// Missing reads as 0, which a caller can't tell from a stored 0.
jint intAt(IntArray* a, jint i) {
  if (isNullRef(a) || i < 0 || i >= a->m_length) return 0;
  return (*a)[i];
}

bool boolAt(BoolArray* a, jint i) {
  if (isNullRef(a) || i < 0 || i >= a->m_length) return false;
  return (*a)[i] != 0;
}

Image* commonImage(jint i) { return static_cast<Image*>(element(XPR::s_commonImages, i)); }
// An image that isn't loaded measures 0, which shrinks the touch areas computed from it instead of
// failing.
jint widthOf(Image* img) { return isNullRef(img) ? 0 : img->getWidth(); }
jint heightOf(Image* img) { return isNullRef(img) ? 0 : img->getHeight(); }

jint arrayLength(ObjectArray* a) { return isNullRef(a) ? 0 : a->m_length; }

// The names of list k (lists 0, 1 and 2).
ObjectArray* listNames(jint k) {
  switch (k) {
    case 0:
      return XPR::s_list0Names;
    case 1:
      return XPR::s_list1Names;
    case 2:
      return XPR::s_list2Names;
    default:
      return nullptr;
  }
}

// The link the select action opens: the page's own, or on a list page the
// link of the selected entry.
String* chosenLink() {
  if (XPR::s_isListPage) {
    auto* links = static_cast<ObjectArray*>(element(XPR::s_listLinks, XPR::s_currentList));
    return static_cast<String*>(element(links, XPR::s_selectedRow));
  }
  return static_cast<String*>(element(XPR::s_pageLinks, XPR::s_currentPage));
}

// link with the current language code: after the marker (pool 48) when it
// is there, replacing the (at most) two characters that follow it; else
// marker and code appended.
String* withLanguage(String* link) {
  String* marker = getStringConstant(XPR::kPoolLanguageMarker);
  auto* code = static_cast<String*>(element(XPR::s_languageCodes, XPR::s_languageIndex));
  if (isNullRef(marker)) return link;
  if (isNullRef(code)) code = getStringConstant(XPR::kPoolEmpty);
  // With a marker of length 3 at index 10 in a link of 14 characters, rest is min(15, 14) = 14:
  // the single character after the marker is dropped and nothing follows the code. With 20
  // characters, rest is 15 and the last five are kept.
  const jint m = link->indexOfString(marker);
  if (m < 0) return link->concat(marker)->concat(code);
  const jint rest = std::min(m + marker->length() + 2, link->length());
  return link->substring(0, m)->concat(marker)->concat(code)->concat(link->substringFrom(rest));
}

// One step through the offered pages (dir -1 back, 1 forward), wrapping.
void stepPage(jint dir) {
  const jint count = XPR::s_pageCount;
  if (count <= 0) return;
  jint p = XPR::s_currentPage;
  // At most count steps, so the search ends even when no page is available; a start page within
  // range is then reached again. With 4 pages, going back from page 0 tries 3, 2, 1 and last 0
  // itself.
  for (jint n = 0; n < count; ++n) {
    p += dir;
    if (p < 0) p = count - 1;
    if (p >= count) p = 0;
    if (boolAt(XPR::s_pageAvailable, p)) break;
  }
  XPR::s_currentPage = p;
  if (dir < 0)
    XPR::s_leftArrowHighlight = 1;
  else
    XPR::s_rightArrowHighlight = 1;
  XPR::s_firstVisibleRow = 0;
  XPR::s_selectedRow = 0;
  XPR::enterPage();
}

// Opening and finishing only change the state here; the work is done by the next update, which
// switches on the new state.
void browse(jint action) {
  switch (action) {
    case XPR::kActionUp:
      if (XPR::s_isListPage && XPR::s_selectedRow > 0) {
        const jint old = XPR::s_selectedRow--;
        // The window scrolls only when the selection leaves it at the top: with first row 3 and
        // selection 3, both become 2.
        if (old == XPR::s_firstVisibleRow) --XPR::s_firstVisibleRow;
      }
      break;
    case XPR::kActionDown:
      if (XPR::s_isListPage && XPR::s_selectedRow < XPR::s_listEntryCount - 1) {
        const jint old = XPR::s_selectedRow++;
        // Same at the bottom: with 4 visible rows from row 0 and selection 3, 3 - 0 + 1 reaches 4,
        // so the first row becomes 1 and the new selection 4 is the bottom row.
        if (old - XPR::s_firstVisibleRow + 1 >= XPR::s_visibleRows) ++XPR::s_firstVisibleRow;
      }
      break;
    case XPR::kActionLeft:
      // With fewer than two available pages a step would lead nowhere new, yet would still reset
      // the page and light the arrow.
      if (XPR::getAvailableCount() >= 2) stepPage(-1);
      break;
    case XPR::kActionRight:
      if (XPR::getAvailableCount() >= 2) stepPage(1);
      break;
    case XPR::kActionSelect:
    case XPR::kActionLink:
      XPR::s_pageState.store(XPR::kPageOpening);
      break;
    case XPR::kActionBack:
      XPR::s_pageState.store(XPR::kPageFinishing);
      break;
    default:
      break;
  }
}

// The label comes from the loaded texts, so this must run after loadTexts. It returns null if the
// allocation fails, and commandAction never matches a null command.
Command* newCommand(jint textOffset, jint type) {
  String* label = XPR::getText(XPR::s_textBase + textOffset);
  auto* cmd = newObject<Command>(Command::kClassId);
  if (isNullRef(cmd)) return nullptr;
  cmd->init(label, type, 1);
  return cmd;
}

// Images from the entry's cursor into slots [from, to) of table.
void readImagesInto(ByteArray* data, ObjectArray* table, jint from, jint to) {
  // Images are read in sequence, so the order of the slots must match the order in the entry.
  for (jint i = from; i < to; ++i) setElement(table, i, XPR::readImage(data));
}

// The images of list k (entry): one per name but the last, which takes
// common image 11; the list page shows common image 10.
void loadListImages(jint k, jint entry, jint page) {
  // The table was sized from the list's names in step -1. With 5 names, slots 0 to 3 come from the
  // data and slot 4 shares common image 11, so the common images must be loaded before this.
  auto* images = static_cast<ObjectArray*>(element(XPR::s_listImages, k));
  const jint names = arrayLength(images);
  ByteArray* data = XPR::readDataEntry(entry);
  if (!isNullRef(data)) readImagesInto(data, images, 0, names - 1);
  if (names > 0) setElement(images, names - 1, commonImage(11));
  setElement(XPR::s_pageImages, page, commonImage(10));
}

jint pageKind(jint page) { return intAt(XPR::s_pageKinds, page); }

void clearImages(ObjectArray* table) {
  for (jint i = 0; i < arrayLength(table); ++i) setElement(table, i, nullptr);
}

}  // namespace

// ----------------------------------------------------------------- update

jint XPR::update(jint action) {
  // A result of 1 tells the host that the visit is over, 0 that it goes on.
  if (!s_enabled) return 1;
  // A touch action stored by the pointer slots wins over the frame's key.
  if (s_pointerActionPending.exchange(0) == 0) s_action.store(action);
  switch (s_pageState.load()) {
    case kPageLoading:
      // One step per update keeps each frame's work small. The limit is exclusive, so
      // s_lastLoadStep must lie below it for its step to run; the update that finds the limit
      // reached enters the first page instead.
      if (s_loadStep < s_loadStepLimit) {
        loadStep(s_loadStep);
      } else {
        s_pageState.store(kPageBrowsing);
        enterPage();
      }
      ++s_loadStep;
      break;
    case kPageBrowsing:
      browse(s_action.load());
      break;
    case kPageFinishing:
      freeResources(1);
      if (s_useCommands) releaseCommands();
      s_active.store(0);
      return 1;
    case kPageOpening: {
      String* link = chosenLink();
      // A missing or empty link hands nothing over. The state isn't changed in this case, so
      // another update in it goes through the same steps again.
      if (isNullRef(link) || link->length() == 0) break;
      if (s_addLinkParameters) link = withLanguage(link);
      s_pendingLink.store(link);
      break;
    }
    default:
      break;
  }
  return 0;
}

// ---------------------------------------------------------- loading steps

void XPR::loadStep(jint step) {
  // Each step reads its entry from the start, not from where the previous step stopped.
  s_readCursor = 0;
  const jint n = s_itemCount;
  switch (step) {
    // Creates the empty tables that the later steps fill. It has to come first, since setElement
    // ignores a missing table.
    case -1: {
      s_commonImages = ObjectArray::create(0, kCommonImageCount);
      s_pageImages = ObjectArray::create(0, std::max<jint>(s_pageCount, 0));
      ObjectArray* lists = ObjectArray::create(0, kListCount);
      s_listImages = lists;
      for (jint k = 0; k < kListCount; ++k) setElement(lists, k, ObjectArray::create(0, arrayLength(listNames(k))));
      return;
    }
    case 0:
      openData();
      return;
    case 1:
      // The texts must be in place before the commands, whose labels are taken from them.
      loadTexts(s_languageIndex);
      if (s_useCommands) {
        s_okCommand = newCommand(kTextOk, Command::kOk);
        s_backCommand = newCommand(kTextBack, Command::kBack);
      }
      return;
    case 2:
      loadFont();
      return;
    case 3:
      if (ByteArray* data = readDataEntry(kEntryCommonImages))
        readImagesInto(data, s_commonImages, 0, kCommonImageCount);
      return;
    case 4:
      // The item pages are the first n pages, so image i of the entry belongs to page i.
      if (ByteArray* data = readDataEntry(kEntryItemImages)) readImagesInto(data, s_pageImages, 0, n);
      return;
    case 5:
      if (ByteArray* data = readDataEntry(kEntryIntroImages)) {
        setElement(s_pageImages, s_introPage, readImage(data));
        // Only the current language's image is decoded; the others are
        // stepped over.
        for (jint i = 0; i < s_languageIndex; ++i) readBytes(data);
        // With language index 2, two stored images have been skipped and the third is decoded
        // here.
        s_languageImage = readImage(data);
      }
      return;
    case 6:
      loadListImages(0, kEntryList0Images, s_list0Page);
      return;
    case 7:
      loadListImages(1, kEntryList1Images, s_list1Page);
      return;
    case 8:
      if (ByteArray* data = readDataEntry(kEntryLinkImages)) {
        setElement(s_pageImages, s_linkPage, readImage(data));
        auto* code = static_cast<String*>(element(s_languageCodes, s_languageIndex));
        // Only two languages have a separate text image, stored right after the page's own image.
        // For the others it is left unread.
        const bool textImage = !isNullRef(code) && (code->equals(getStringConstant(kPoolTextImageLang1)) ||
                                                    code->equals(getStringConstant(kPoolTextImageLang2)));
        if (textImage && isNullRef(s_linkPageTextImage)) s_linkPageTextImage = readImage(data);
      }
      return;
    default:
      break;
  }
  // Here the step number doubles as the data entry number. A missing table gives 0, which can't
  // match because step 0 has already returned. The alternative page's entry must differ from
  // s_lastLoadStep, or this branch would run in place of the one that closes the data.
  if (step == intAt(s_altPageEntries, 0)) {
    if (ByteArray* data = readDataEntry(step)) setElement(s_pageImages, s_altPage, readImage(data));
  } else if (step == s_lastLoadStep) {
    closeData();
    java_lang_System::gc();
  }
}

// ------------------------------------------------------------------ pages

void XPR::enterPage() {
  // Rebuilds the state derived from s_currentPage, so it must be called after each change of that
  // field.
  const jint page = s_currentPage;
  s_pageTextIndex = page;
  s_selectedRow = 0;
  s_listEntryCount = 0;
  s_firstVisibleRow = 0;
  s_isListPage = 0;
  auto* link = static_cast<String*>(element(s_pageLinks, page));
  s_pageHasLink = !isNullRef(link) && link->length() > 0 && !link->equals(getStringConstant(kPoolOff));
  // On a list page the link belongs to the selected entry, so the page's own link is disregarded.
  if (page == s_list0Page || page == s_list1Page) {
    s_currentList = page == s_list0Page ? 0 : 1;
    s_isListPage = 1;
    s_pageHasLink = 0;
  } else if (page == s_linkPage || page == s_altPage) {
    // These two pages count as having a link whatever s_pageLinks holds for them.
    s_pageHasLink = 1;
  }
  s_buttonTextIndex = s_textBase + (pageKind(page) == kItemPageKind ? kTextItemLinkButton : kTextLinkButton);
  if (s_isListPage) s_listEntryCount = intAt(s_listEntryCounts, s_currentList);
}

// With all at 0 only images are dropped, while tables, texts and font stay for reuse. With all set
// the tables go too, and loading must start again from step -1. The slots are cleared first, while
// the tables can still be reached.
void XPR::freeResources(jboolean all) {
  clearImages(s_commonImages);
  clearImages(s_pageImages);
  for (jint k = 0; k < arrayLength(s_listImages); ++k) clearImages(static_cast<ObjectArray*>(element(s_listImages, k)));
  s_languageImage = nullptr;
  s_linkPageTextImage = nullptr;
  if (all) {
    s_texts = nullptr;
    s_textEnds = nullptr;
    clearImages(s_fontImages);
    s_charMetrics = nullptr;
    s_lineWidths = nullptr;
    s_loadingText = nullptr;
    s_commonImages = nullptr;
    s_pageImages = nullptr;
    s_listImages = nullptr;
    closeData();
  }
  java_lang_System::gc();
}

// ------------------------------------------------------------------ input

jint XPR::getPointerAction(jint x, jint y) {
  // Returns the action under the point, but isn't a pure query: it can move the list selection and
  // set the soft key flag.
  if (x <= 0 || y <= 0 || s_pageState.load() == kPageLoading || !s_active.load()) return 0;
  const jint W = s_pageWidth, H = s_pageHeight;
  if (s_isListPage) {
    const bool inRows = s_rowX < x && x < s_rowX + s_rowWidth;
    for (jint u = 0; u < s_visibleRows; ++u) {
      // Both bounds are strict, so a border pixel belongs to no row: with top 100 and height 20,
      // row 1 covers y 121 to 139.
      if (inRows && s_rowsTop + u * s_rowHeight < y && y < s_rowsTop + (u + 1) * s_rowHeight) {
        if (s_firstVisibleRow + u == s_selectedRow) return kActionSelect;
        // A press on another row already moves the selection, so a release at the same spot finds
        // that row selected and returns select. One tap thus both selects and opens.
        s_selectedRow = s_firstVisibleRow + u;
        return kActionNone;
      }
    }
    const jint w12 = widthOf(commonImage(12));
    const bool inArrows = inRows && w12 * 3 / 2 + 2 < x && x < W - w12 * 3 / 2 + 2;
    if (s_visibleRows < s_listEntryCount && inArrows) {
      auto* images = static_cast<ObjectArray*>(element(s_listImages, s_currentList));
      // With widths 10 and 30, W 240 and H 320, d is 10 + 30 + 2 + 16 = 58 and half is 28. The up
      // arrow then takes y from 27 above s_upArrowY to 56 below it.
      const jint d = widthOf(commonImage(5)) + widthOf(static_cast<Image*>(element(images, 0))) + W / 100 + H * 5 / 100;
      const jint half = (d - 1) / 2;
      if (s_selectedRow > 0 && s_upArrowY - half < y && y < s_upArrowY + d - 1) return kActionUp;
      if (s_selectedRow < s_listEntryCount - 1 && s_downArrowY - half < y && y < s_downArrowY + d - 1)
        return kActionDown;
    }
  } else {
    const bool onButton =
        s_buttonX < x && x < s_buttonX + s_buttonWidth && s_buttonY < y && y < s_buttonY + s_buttonHeight;
    const bool onImage = s_linkImageX < x && x < s_linkImageX + s_linkImageWidth && s_linkImageY < y &&
                         y < s_linkImageY + s_linkImageHeight;
    if (onButton || onImage) return kActionLink;
  }
  const jint aw = widthOf(commonImage(7)), ah = heightOf(commonImage(7));
  // The page arrows react in a band around mid-height, twice as wide as the arrow image. With H
  // 320 and image height 15 that is y 146 to 174.
  if (H / 2 - ah < y && y < H / 2 + ah) {
    if (0 < x && x < 2 * aw) return kActionLeft;
    if (W - 2 * aw < x && x < W + aw) return kActionRight;
  }
  // With commands in use, select and back arrive through commandAction, so the drawn soft keys
  // aren't tested.
  if (s_useCommands) return kActionNone;
  const jint kw = widthOf(commonImage(13)), kh = heightOf(commonImage(13));
  if (y < H - 2 * kh || y > H) return kActionNone;
  if (s_softKeyMarginLeft < x && x < s_softKeyMarginLeft + 2 * kw) {
    s_leftSoftKeyTouched.store(1);
    return kActionSelect;
  }
  if (W - 2 * kw - s_softKeyMarginRight < x && x < W - s_softKeyMarginRight) return kActionBack;
  return kActionNone;
}

jint XPR::pointerPressed(jint x, jint y) {
  const jint a = getPointerAction(x, y);
  // A press only records what is being touched; the action is carried out on release.
  if (a != 0) s_pointerAction.store(a);
  return a;
}

jint XPR::pointerReleased(jint x, jint y) {
  const jint a = getPointerAction(x, y);
  if (a != 0) {
    // The action is stored before the flag, so an update that finds the flag set also finds its
    // action. A second release before that update replaces the first.
    s_action.store(a);
    s_pointerActionPending.store(1);
  }
  // Cleared after the hit test, which may itself have just set the soft key flag.
  s_pointerAction.store(0);
  s_leftSoftKeyTouched.store(0);
  return a;
}

void XPR::pointerDragged(jint x, jint y) {
  // A drag forgets the earlier touch and tests the new point as a fresh press, so sliding off a
  // target cancels it and sliding across list rows moves the selection.
  s_action.store(0);
  s_pointerAction.store(0);
  s_leftSoftKeyTouched.store(0);
  pointerPressed(x, y);
}

void XPR::commandAction(javax_microedition_lcdui_Command* command, javax_microedition_lcdui_Displayable*) {
  // A command runs a whole update. During loading that advances one step and the action has no
  // effect; while browsing, back only sets the finishing state, and the following update frees the
  // resources and reports the end.
  if (!s_useCommands || isNullRef(command)) return;
  if (command == s_okCommand)
    update(kActionSelect);
  else if (command == s_backCommand)
    update(kActionBack);
}
