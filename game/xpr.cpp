// The promotion's class, statics and set-up: which pages have something to
// offer (item links with their running number, the intro page, the lists,
// the link and alternate pages), the start of a visit, the visited marker
// and the blinking new-offer icon, the link thread with the opening of a
// link, pause and resume, and the game's hooks into all of it.
//
// The link thread of a visit looks for a pending link once a second and
// leaves as soon as its own visit has ended (checked several times a
// second), so that a visit started meanwhile keeps exactly one thread, or
// once it has handed a link to the browser (the program then ends). It
// takes the pending link with one exchange; a link the browser request
// would refuse is dropped with a log line and the visit goes on browsing
// instead of ending the program.
#include <string>

#include "classlib/hashtable.h"
#include "classlib/string.h"
#include "classlib/string_buffer.h"
#include "classlib/system.h"
#include "classlib/thread.h"
#include "device/font.h"
#include "device/graphics.h"
#include "device/image.h"
#include "device/midlet.h"
#include "device/rms.h"
#include "game/cgame.h"
#include "game/xpr.h"
#include "platform/log.h"
#include "platform/shell.h"
#include "runtime/array.h"
#include "runtime/constant_pool.h"
#include "runtime/exceptions.h"
#include "runtime/object_manager.h"
#include "runtime/statics.h"

using Image = javax_microedition_lcdui_Image;
using Graphics = javax_microedition_lcdui_Graphics;
using RecordStore = javax_microedition_rms_RecordStore;

// ---------------------------------------------------------------- statics
// Data file and texts.
jint XPR::s_dataOffsetCount = 0;
IntArray* XPR::s_dataOffsets = nullptr;
jint XPR::s_readCursor = 0;
jint XPR::s_dataSize = 0;
ObjectArray* XPR::s_fontImages = nullptr;
ByteArray* XPR::s_charMetrics = nullptr;
jint XPR::s_metricRowExtra = 0;
jint XPR::s_metricColumnX = 0;
jint XPR::s_metricColumnY = 0;
jint XPR::s_metricColumnWidth = 0;
jint XPR::s_metricColumnHeight = 0;
jint XPR::s_lineHeight = 0;
jint XPR::s_charSpacing = 0;
ObjectArray* XPR::s_languageCodes = nullptr;
ObjectArray* XPR::s_list0Names = nullptr;
ObjectArray* XPR::s_list1Names = nullptr;
ObjectArray* XPR::s_list2Names = nullptr;
jint XPR::s_itemCount = 0;
// Element 0 selects the alternate layout; altLayout reads a null or empty array as the plain
// layout.
BoolArray* XPR::s_altLayoutFlags = nullptr;
String* XPR::s_layoutTag = nullptr;
jint XPR::s_languageIndex = 0;
ObjectArray* XPR::s_texts = nullptr;
ShortArray* XPR::s_textEnds = nullptr;
String* XPR::s_bannerText = nullptr;
jint XPR::s_textBase = 0;
jint XPR::s_list0LastText = 0;
jint XPR::s_list1LastText = 0;
// Set-up, offers and visits.
jint XPR::s_introPage = 0;
jint XPR::s_list0Page = 0;
jint XPR::s_list1Page = 0;
jint XPR::s_linkPage = 0;
jint XPR::s_altPage = 0;
jint XPR::s_pageCount = 0;
// Indexed by page number, like s_pageAvailable, s_pageKinds and s_pageImages; setUp gives them
// s_pageCount elements.
ObjectArray* XPR::s_pageLinks = nullptr;
BoolArray* XPR::s_pageAvailable = nullptr;
IntArray* XPR::s_pageKinds = nullptr;
ObjectArray* XPR::s_pageImages = nullptr;
// Holds one link array per list, packed by offered position. s_listEntryNames maps that position
// back to the index of the name, while s_listTextIndices is indexed by the name itself, so a
// reader has to go through s_listEntryNames to reach the text of an offered row.
ObjectArray* XPR::s_listLinks = nullptr;
ObjectArray* XPR::s_listEntryNames = nullptr;
ObjectArray* XPR::s_listTextIndices = nullptr;
IntArray* XPR::s_listEntryCounts = nullptr;
// Also marks that set-up has been tried: init returns early once this is set.
javax_microedition_midlet_MIDlet* XPR::s_midlet = nullptr;
Object* XPR::s_canvas = nullptr;
jboolean XPR::s_useCommands = 0;
Object* XPR::s_commandListener = nullptr;
XPR* XPR::s_listenerInstance = nullptr;
String* XPR::s_linkTemplate = nullptr;
jboolean XPR::s_addLinkParameters = 0;
String* XPR::s_defaultLink = nullptr;
jint XPR::s_itemLinkCount = 0;
jint XPR::s_availableCount = 0;
jboolean XPR::s_enabled = 0;
IntArray* XPR::s_altPageEntries = nullptr;
jint XPR::s_lastLoadStep = 0;
jint XPR::s_pageWidth = 0;
jint XPR::s_pageHeight = 0;
jint XPR::s_pageCenterX = 0;
jint XPR::s_pageCenterY = 0;
jint XPR::s_topMargin = 0;
jint XPR::s_middleY = 0;
jint XPR::s_bottomButtonY = 0;
jint XPR::s_softKeyMarginLeft = 0;
jint XPR::s_softKeyMarginRight = 0;
jint XPR::s_buttonColour = 0;
std::atomic<jboolean> XPR::s_active{0};
// Number of the newest visit. A link thread compares it with its own m_visit to tell whether a
// later visit has replaced it.
std::atomic<jint> XPR::s_visitSerial{0};
std::atomic<jint> XPR::s_threadCount{0};
String* XPR::s_loadingText = nullptr;
javax_microedition_lcdui_Font* XPR::s_loadingFont = nullptr;
// A link waiting for the link thread. run moves it to s_linkToOpen, from which openLink takes it.
std::atomic<String*> XPR::s_pendingLink{nullptr};
std::atomic<String*> XPR::s_linkToOpen{nullptr};
jboolean XPR::s_visited = 0;
// Set once the marker has been looked up or written, so that drawing the icon does not open the
// record store on every frame.
jboolean XPR::s_visitedKnown = 0;
jboolean XPR::s_iconVisible = 0;
jlong XPR::s_iconToggleTime = 0;
// Pages, input and painting.
std::atomic<jint> XPR::s_pageState{0};
// The state to return to after a pause; -1 from the start of a visit until loading is interrupted.
jint XPR::s_savedPageState = 0;
jint XPR::s_loadStep = 0;
jint XPR::s_loadStepLimit = 0;
jint XPR::s_currentPage = 0;
jint XPR::s_pageTextIndex = 0;
jint XPR::s_buttonTextIndex = 0;
jboolean XPR::s_pageHasLink = 0;
jboolean XPR::s_isListPage = 0;
jint XPR::s_currentList = 0;
jint XPR::s_listEntryCount = 0;
jint XPR::s_visibleRows = 0;
jint XPR::s_firstVisibleRow = 0;
jint XPR::s_selectedRow = 0;
std::atomic<jint> XPR::s_action{0};
std::atomic<jint> XPR::s_pointerAction{0};
std::atomic<jint> XPR::s_pointerActionPending{0};
std::atomic<jint> XPR::s_leftSoftKeyTouched{0};
jboolean XPR::s_leftArrowHighlight = 0;
jboolean XPR::s_rightArrowHighlight = 0;
javax_microedition_lcdui_Command* XPR::s_okCommand = nullptr;
javax_microedition_lcdui_Command* XPR::s_backCommand = nullptr;
ObjectArray* XPR::s_commonImages = nullptr;
Image* XPR::s_languageImage = nullptr;
Image* XPR::s_linkPageTextImage = nullptr;
ObjectArray* XPR::s_listImages = nullptr;
jint XPR::s_fontIndex = 0;
IntArray* XPR::s_lineWidths = nullptr;
jint XPR::s_textHeight = 0;
jint XPR::s_textWidth = 0;
jboolean XPR::s_measureOnly = 0;
jint XPR::s_buttonX = 0;
jint XPR::s_buttonY = 0;
jint XPR::s_buttonWidth = 0;
jint XPR::s_buttonHeight = 0;
jint XPR::s_linkImageX = 0;
jint XPR::s_linkImageY = 0;
jint XPR::s_linkImageWidth = 0;
jint XPR::s_linkImageHeight = 0;
jint XPR::s_rowX = 0;
jint XPR::s_rowWidth = 0;
jint XPR::s_rowHeight = 0;
jint XPR::s_rowsTop = 0;
jint XPR::s_highlightY = 0;
jint XPR::s_upArrowY = 0;
jint XPR::s_downArrowY = 0;
jint XPR::s_arrowHighlightFrames = 0;

namespace {

constexpr jint kLoadingFontSize = 8;
constexpr jint kButtonColour = 0xCF0900;
constexpr jint kSoftKeyMargin = 2;
constexpr jint kTopMarginPercent = 5;
constexpr jint kBottomButtonPercent = 93;
// Value of s_altPageEntries[0] while the plain layout is in use.
constexpr jint kAltPageEntryOff = -2;
constexpr jint kLastLoadStepAlt = 10;
constexpr jint kLastLoadStep = 9;
// The link thread looks at its visit this often while it sleeps.
constexpr jint kThreadSliceMs = 50;

String* pool(jint index) { return getStringConstant(index); }

String* emptyText() { return pool(XPR::kPoolEmpty); }

// A null text reads as the empty text.
String* orEmpty(String* s) { return isNullRef(s) ? emptyText() : s; }

jboolean valid(String* s) { return XPR::isValidValue(s, XPR::kValidFlags); }

bool isEmpty(String* s) { return isNullRef(s) || s->length() == 0; }

// Returns null when the heap is full; callers then go on with the text they already have.
StringBuffer* newBuffer(String* first) {
  auto* sb = newObject<StringBuffer>(StringBuffer::kClassId);
  if (!sb) return nullptr;
  sb->init();
  sb->appendString(first);
  return sb;
}

// Without memory for the buffer the result is a alone, so a link loses its suffix but stays
// usable.
String* concat(String* a, String* b) {
  StringBuffer* sb = newBuffer(a);
  if (!sb) return a;
  sb->appendString(b);
  return sb->toString();
}

// Besides null and the bounds, this checks m_data, because an array object can exist without its
// element storage.
bool inRange(Array* a, jint i) { return !isNullRef(a) && a->m_data && i >= 0 && i < a->m_length; }

void setPageLink(jint page, String* link) {
  if (inRange(XPR::s_pageLinks, page)) XPR::s_pageLinks->set(page, link);
}
void setAvailable(jint page) {
  if (inRange(XPR::s_pageAvailable, page)) (*XPR::s_pageAvailable)[page] = 1;
}

jboolean altLayout() {
  BoolArray* flags = XPR::s_altLayoutFlags;
  return inRange(flags, 0) && (*flags)[0];
}

// The template of the intro page and the lists' last entries: the default
// link, with the from-parameter when links get parameters.
String* defaultTemplate() {
  // setUp has to fill s_defaultLink and s_addLinkParameters before this is called, as both decide
  // the result.
  String* link = orEmpty(XPR::s_defaultLink);
  return XPR::s_addLinkParameters ? concat(link, pool(XPR::kPoolFromSuffix)) : link;
}

// Page link of page with value v (items and the intro page).
void pageLink(jint page, String* v) {
  // A refused value leaves the page unavailable and uses up no running number.
  if (!valid(v)) return;
  setAvailable(page);
  String* link = v;
  if (page != XPR::s_introPage) {
    // The number counts offered items, not page indices. If items 0 and 2 have valid values and
    // item 1 has not, item 0 gets number 1 and item 2 gets number 2. The intro page is left out of
    // the count and keeps its link as it was looked up.
    const jint number = ++XPR::s_itemLinkCount;
    if (inRange(XPR::s_pageKinds, page)) (*XPR::s_pageKinds)[page] = XPR::kItemPageKind;
    if (XPR::s_addLinkParameters) {
      StringBuffer* sb = newBuffer(link);
      if (sb) {
        sb->appendString(pool(XPR::kPoolItemParameter));
        if (number < 10) sb->appendString(pool(XPR::kPoolZero));
        sb->appendInt(number);
        link = sb->toString();
      }
    }
  }
  setPageLink(page, link);
}

// List k from its names: offered entries, their name and text indices.
void setUpList(jint k, ObjectArray* names, jint page, jint lastText, jint propertyKey) {
  // The arrays have room for all n names, but the offered entries are packed at the front. If one
  // of them cannot be made, the list keeps a count of 0 and its page stays unavailable.
  const jint n = isNullRef(names) ? 0 : names->m_length;
  auto* links = ObjectArray::create(0, n);
  IntArray* entryNames = IntArray::create(n);
  IntArray* textIndices = IntArray::create(n);
  if (!links || !entryNames || !textIndices) return;
  // The static holders take the arrays before the loop, whose property lookups and text building
  // can allocate, so the collector can reach them by then.
  XPR::s_listLinks->set(k, links);
  XPR::s_listEntryNames->set(k, entryNames);
  XPR::s_listTextIndices->set(k, textIndices);
  String* base = XPR::getAppProperty(pool(propertyKey));
  String* pages = XPR::getAppProperty(pool(XPR::kPoolPagesKey));
  jint count = 0;
  for (jint j = 0; j < n; ++j) {
    auto* name = static_cast<String*>(names->get(j));
    String* v = nullptr;
    // The last name is recognised by its position, whatever its text. Its link comes from the
    // pages property with the default template, where the other names use the list's own property
    // or, for kPoolListAll, the default link itself. This test comes first, so a last entry that
    // also matches a special name is still handled as the last one.
    if (j == n - 1)
      v = isEmpty(XPR::s_defaultLink) ? emptyText() : XPR::getParameterValue(pages, name, defaultTemplate());
    else if (!isNullRef(name) && name->equals(pool(XPR::kPoolListNew)))
      v = XPR::getParameterValue(base, name, orEmpty(XPR::s_linkTemplate));
    else if (!isNullRef(name) && name->equals(pool(XPR::kPoolListAll)))
      v = orEmpty(XPR::s_defaultLink);
    else
      v = XPR::getParameterValue(base, name, emptyText());
    if (!valid(v)) continue;
    // links and entryNames use the packed position count, textIndices the name index j. With n =
    // 4, lastText = 20 and valid links for names 1 and 3, links fills slots 0 and 1, entryNames
    // holds 1 and 3 there, textIndices[1] is 18 and textIndices[3] is 20, and count ends at 2.
    links->set(count, v);
    (*entryNames)[count] = j;
    (*textIndices)[j] = lastText - (n - 1 - j);
    ++count;
  }
  // A list without a valid entry gets no page, so the visit does not offer an empty list.
  if (count > 0) {
    setAvailable(page);
    (*XPR::s_listEntryCounts)[k] = count;
  }
}

// Whether the record store of the visited marker opens (created when asked).
bool openMarker(jboolean create) {
  // With create at 0 this is a pure test for the store. A failure may show as a pending exception
  // or as a null store; both count as not opened, and the exception is cleared so that it does not
  // surface later in the caller.
  RecordStore* store = RecordStore::openRecordStore(pool(XPR::kPoolVisitStore), create);
  if (getPendingException() || isNullRef(store)) {
    clearPendingException();
    return false;
  }
  store->closeRecordStore();
  // Closing may raise an exception too; the marker has been found by then, so the answer stays
  // true.
  clearPendingException();
  return true;
}

// The game's registration points: loading step 9, the menus' enabled query
// and the pause and resume of state 31.
void promotionInitHook(Object* midlet, cGame* canvas, jint width, jint height, Object* listener) {
  XPR::init(midlet, canvas, width, height, listener);
}
jboolean enabledHook() { return XPR::s_enabled; }
void pausedHook(jboolean paused) { XPR::setPaused(paused); }

}  // namespace

// ------------------------------------------------------------------ class

Object* XPR::initHeader(void* block) { return constructObject<XPR>(block, kClassId); }

XPR* XPR::create() { return newObject<XPR>(kClassId); }

// The casts matter: with several base classes, an interface part can lie at a different address
// from the object itself, so a caller must get the adjusted pointer and not the plain Object
// pointer.
void* XPR::getInterface(jint classId) {
  switch (classId) {
    case kClass_java_lang_Runnable:
      return static_cast<java_lang_Runnable*>(this);
    case kClass_javax_microedition_lcdui_CommandListener:
      return static_cast<javax_microedition_lcdui_CommandListener*>(this);
    default:
      return Object::getInterface(classId);
  }
}

// s_visitSerial and s_threadCount are left alone here. A link thread that is still running
// compares its number with the serial and takes itself off the count when it leaves, so resetting
// either would upset that bookkeeping.
void XPR::clearStatics() {
  closeData();
  s_readCursor = 0;
  s_fontImages = nullptr;
  s_charMetrics = nullptr;
  s_metricRowExtra = s_metricColumnX = s_metricColumnY = s_metricColumnWidth = s_metricColumnHeight = 0;
  s_lineHeight = s_charSpacing = 0;
  s_languageCodes = s_list0Names = s_list1Names = s_list2Names = nullptr;
  s_itemCount = 0;
  s_altLayoutFlags = nullptr;
  s_layoutTag = nullptr;
  s_languageIndex = 0;
  s_texts = nullptr;
  s_textEnds = nullptr;
  s_bannerText = nullptr;
  s_textBase = s_list0LastText = s_list1LastText = 0;
  s_introPage = s_list0Page = s_list1Page = s_linkPage = s_altPage = s_pageCount = 0;
  s_pageLinks = nullptr;
  s_pageAvailable = nullptr;
  s_pageKinds = nullptr;
  s_pageImages = nullptr;
  s_listLinks = s_listEntryNames = s_listTextIndices = nullptr;
  s_listEntryCounts = nullptr;
  s_midlet = nullptr;
  s_canvas = nullptr;
  s_useCommands = 0;
  s_commandListener = nullptr;
  s_listenerInstance = nullptr;
  s_linkTemplate = nullptr;
  s_addLinkParameters = 0;
  s_defaultLink = nullptr;
  s_itemLinkCount = s_availableCount = 0;
  s_enabled = 0;
  s_altPageEntries = nullptr;
  s_lastLoadStep = 0;
  s_pageWidth = s_pageHeight = s_pageCenterX = s_pageCenterY = 0;
  s_topMargin = s_middleY = s_bottomButtonY = 0;
  s_softKeyMarginLeft = s_softKeyMarginRight = s_buttonColour = 0;
  // Ends the loop condition of a link thread that may still be running.
  s_active.store(0);
  s_loadingText = nullptr;
  s_loadingFont = nullptr;
  s_pendingLink.store(nullptr);
  s_linkToOpen.store(nullptr);
  s_visited = s_visitedKnown = s_iconVisible = 0;
  s_iconToggleTime = 0;
  s_pageState.store(0);
  s_savedPageState = s_loadStep = s_loadStepLimit = s_currentPage = 0;
  s_pageTextIndex = s_buttonTextIndex = 0;
  s_pageHasLink = s_isListPage = 0;
  s_currentList = s_listEntryCount = s_visibleRows = s_firstVisibleRow = s_selectedRow = 0;
  s_action.store(0);
  s_pointerAction.store(0);
  s_pointerActionPending.store(0);
  s_leftSoftKeyTouched.store(0);
  s_leftArrowHighlight = s_rightArrowHighlight = 0;
  s_okCommand = s_backCommand = nullptr;
  s_commonImages = nullptr;
  s_languageImage = s_linkPageTextImage = nullptr;
  s_listImages = nullptr;
  s_fontIndex = 0;
  s_lineWidths = nullptr;
  s_textHeight = s_textWidth = 0;
  s_measureOnly = 0;
  s_buttonX = s_buttonY = s_buttonWidth = s_buttonHeight = 0;
  s_linkImageX = s_linkImageY = s_linkImageWidth = s_linkImageHeight = 0;
  s_rowX = s_rowWidth = s_rowHeight = s_rowsTop = s_highlightY = 0;
  s_upArrowY = s_downArrowY = s_arrowHighlightFrames = 0;
}

// Lists the reference statics for the collector. A new reference static needs an entry here as
// well as a reset in clearStatics, or its object could be reclaimed while still in use. The two
// atomic link pointers are cast like the plain ones, which relies on std::atomic<String*> having
// the layout of a bare pointer.
Object** const* XPR::staticRoots(jint* count) {
  static Object** const roots[] = {
      reinterpret_cast<Object**>(&s_dataOffsets),
      reinterpret_cast<Object**>(&s_fontImages),
      reinterpret_cast<Object**>(&s_charMetrics),
      reinterpret_cast<Object**>(&s_languageCodes),
      reinterpret_cast<Object**>(&s_list0Names),
      reinterpret_cast<Object**>(&s_list1Names),
      reinterpret_cast<Object**>(&s_list2Names),
      reinterpret_cast<Object**>(&s_altLayoutFlags),
      reinterpret_cast<Object**>(&s_layoutTag),
      reinterpret_cast<Object**>(&s_texts),
      reinterpret_cast<Object**>(&s_textEnds),
      reinterpret_cast<Object**>(&s_bannerText),
      reinterpret_cast<Object**>(&s_pageLinks),
      reinterpret_cast<Object**>(&s_pageAvailable),
      reinterpret_cast<Object**>(&s_pageKinds),
      reinterpret_cast<Object**>(&s_pageImages),
      reinterpret_cast<Object**>(&s_listLinks),
      reinterpret_cast<Object**>(&s_listEntryNames),
      reinterpret_cast<Object**>(&s_listTextIndices),
      reinterpret_cast<Object**>(&s_listEntryCounts),
      reinterpret_cast<Object**>(&s_midlet),
      reinterpret_cast<Object**>(&s_canvas),
      reinterpret_cast<Object**>(&s_commandListener),
      reinterpret_cast<Object**>(&s_listenerInstance),
      reinterpret_cast<Object**>(&s_linkTemplate),
      reinterpret_cast<Object**>(&s_defaultLink),
      reinterpret_cast<Object**>(&s_altPageEntries),
      reinterpret_cast<Object**>(&s_loadingText),
      reinterpret_cast<Object**>(&s_loadingFont),
      reinterpret_cast<Object**>(&s_pendingLink),
      reinterpret_cast<Object**>(&s_linkToOpen),
      reinterpret_cast<Object**>(&s_okCommand),
      reinterpret_cast<Object**>(&s_backCommand),
      reinterpret_cast<Object**>(&s_commonImages),
      reinterpret_cast<Object**>(&s_languageImage),
      reinterpret_cast<Object**>(&s_linkPageTextImage),
      reinterpret_cast<Object**>(&s_listImages),
      reinterpret_cast<Object**>(&s_lineWidths),
  };
  *count = jint(sizeof(roots) / sizeof(roots[0]));
  return roots;
}

void XPR::clinit() {
  // Stays at -1 until setUp gets as far as counting the pages, which tells "not counted" apart
  // from "none".
  s_availableCount = -1;
  s_enabled = 0;
  s_active.store(0);
  s_useCommands = 0;
  s_visited = 0;
  s_visitedKnown = 0;
  s_iconVisible = 1;
  s_iconToggleTime = 0;
  s_buttonColour = kButtonColour;
  s_softKeyMarginLeft = kSoftKeyMargin;
  s_softKeyMarginRight = kSoftKeyMargin;
  s_charSpacing = 0;
  s_metricRowExtra = 0;
  s_metricColumnX = 0;
  s_metricColumnY = 1;
  s_metricColumnWidth = 2;
  s_metricColumnHeight = 3;
  s_commonImages = ObjectArray::create(0, kCommonImageCount);
  // Texts start as the empty constant rather than null, so code that runs before setUp finds a
  // String object.
  s_defaultLink = emptyText();
  s_layoutTag = emptyText();
  s_altLayoutFlags = BoolArray::create(1);
  s_altPageEntries = IntArray::create(1);
  // With no language codes startThread refuses every language index, so no visit can load before
  // the header has supplied them.
  s_languageCodes = ObjectArray::create(0, 0);
  s_linkImageX = s_linkImageY = s_linkImageWidth = s_linkImageHeight = -1;
  s_action.store(0);
  s_pointerAction.store(0);
  s_pointerActionPending.store(0);
  s_leftSoftKeyTouched.store(0);
}

// ----------------------------------------------------------------- set-up

void XPR::init(Object* midlet, Object* canvas, jint width, jint height) {
  init(midlet, canvas, width, height, nullptr);
}

void XPR::init(Object* midlet, Object* canvas, jint width, jint height, Object* listener) {
  s_pageWidth = width;
  s_pageHeight = height;
  s_pageCenterX = width >> 1;
  s_pageCenterY = height >> 1;
  s_topMargin = height * kTopMarginPercent / 100;
  s_middleY = height / 2;
  s_bottomButtonY = height * kBottomButtonPercent / 100;
  if (!isNullRef(s_midlet)) return;
  // s_midlet is still null on this path, so a later call with a canvas can do the set-up.
  if (isNullRef(canvas)) return;
  // Passing a listener switches the promotion to commands; without one s_useCommands keeps its
  // value.
  if (!isNullRef(listener)) {
    s_useCommands = 1;
    if (isNullRef(s_listenerInstance)) s_listenerInstance = create();
    s_commandListener = listener;
  }
  // Has to be set before setUp, because getAppProperty reads the properties through s_midlet. It
  // also stays set when setUp fails, so a promotion that was switched off is not set up again by
  // the next init.
  s_midlet = static_cast<javax_microedition_midlet_MIDlet*>(midlet);
  s_canvas = canvas;
  setUp();
}

// Reads the header of the data file, sizes the page arrays from its item count, and then lets the
// application properties decide which pages are available. The early exits leave s_enabled at 0,
// which keeps the promotion out of the menus.
void XPR::setUp() {
  if (!openData()) {
    logPrintf("XPR: no promotion data file; the promotion is off");
    s_enabled = 0;
    return;
  }
  ObjectArray* items = readHeader();
  // Set-up needs nothing from the file beyond the header, so it is closed and its memory collected
  // before the page arrays are allocated.
  closeData();
  java_lang_System::gc();
  if (!items) {
    logPrintf("XPR: the promotion data file's header is unusable; the promotion is off");
    s_enabled = 0;
    return;
  }
  computeTextIndices(items);
  const jint n = items->m_length;
  s_itemCount = n;
  const jboolean alt = altLayout();
  // Four fixed pages follow the items: the intro page, two lists and the link page. The alternate
  // layout adds one more. Six items give 10 pages, or 11 with the alternate layout.
  s_pageCount = n + 4 + (alt ? 1 : 0);
  if (inRange(s_altPageEntries, 0)) (*s_altPageEntries)[0] = alt ? kEntryAltImage : kAltPageEntryOff;
  s_lastLoadStep = alt ? kLastLoadStepAlt : kLastLoadStep;
  s_pageLinks = ObjectArray::create(0, s_pageCount);
  s_pageAvailable = BoolArray::create(s_pageCount);
  s_pageKinds = IntArray::create(s_pageCount);
  s_pageImages = ObjectArray::create(0, s_pageCount);
  s_listLinks = ObjectArray::create(0, kListCount);
  s_listEntryNames = ObjectArray::create(0, kListCount);
  s_listTextIndices = ObjectArray::create(0, kListCount);
  s_listEntryCounts = IntArray::create(kListCount);
  // setUpList stores into the list holders without testing them, so set-up stops here when one of
  // these arrays is missing.
  if (!s_pageLinks || !s_pageAvailable || !s_pageKinds || !s_listLinks || !s_listEntryNames ||
      !s_listTextIndices || !s_listEntryCounts || !s_listEntryCounts->m_data) {
    s_enabled = 0;
    return;
  }
  // Items take pages 0 to n - 1 and the fixed pages follow. With six items the intro page is 6,
  // the lists 7 and 8, the link page 9 and the alternate page 10. In the plain layout 10 lies just
  // past the last page, and the code below touches it in the alternate layout alone. s_introPage
  // must be set before pageLink runs, which uses it to tell the intro page from an item.
  s_introPage = n;
  s_list0Page = n + 1;
  s_list1Page = n + 2;
  s_linkPage = n + 3;
  s_altPage = n + 4;

  String* templ = getAppProperty(pool(kPoolTemplateKey));
  s_linkTemplate = isNullRef(templ) ? emptyText() : templ->trim();
  // The marker in the template decides for the whole promotion whether links get parameters;
  // pageLink, defaultTemplate and the link page follow this flag.
  s_addLinkParameters = s_linkTemplate->indexOfString(pool(kPoolParameterMarker)) >= 0;
  String* defaultLink = getAppProperty(pool(kPoolUrlKey));
  // An invalid default link becomes the empty text, not null. It must be settled before the pages
  // are set up, since the intro page, the lists, the link page and the alternate page depend on
  // it.
  s_defaultLink = valid(defaultLink) ? defaultLink->trim() : emptyText();
  s_bannerText = getAppProperty(pool(kPoolBannerKey));

  String* itemValues = getAppProperty(pool(kPoolItemsKey));
  // Goes through the items in file order, so the running numbers rise with the page numbers.
  for (jint i = 0; i < n; ++i)
    pageLink(i, getParameterValue(itemValues, static_cast<String*>(items->get(i)), s_linkTemplate));

  String* pages = getAppProperty(pool(kPoolPagesKey));
  if (!alt && valid(s_defaultLink))
    pageLink(s_introPage, getParameterValue(pages, pool(kPoolIntroKey), defaultTemplate()));
  if (!alt) {
    setUpList(0, s_list0Names, s_list0Page, s_list0LastText, kPoolList0Key);
    setUpList(1, s_list1Names, s_list1Page, s_list1LastText, kPoolList1Key);
    // The value looked up here works as a switch: if it is valid the page gets a link, but that
    // link is built from s_defaultLink and not from the value. When the default link itself is
    // invalid, the link is stored without making the page available.
    if (valid(getParameterValue(pages, pool(kPoolLinkKey), s_defaultLink))) {
      String* link = s_defaultLink;
      if (valid(s_defaultLink)) {
        setAvailable(s_linkPage);
        if (s_addLinkParameters) link = concat(link, pool(kPoolLinkPageSuffix));
      }
      setPageLink(s_linkPage, link);
    }
  } else if (valid(s_defaultLink)) {
    // The alternate page takes the default link as it stands, without parameters. The intro page,
    // the lists and the link page stay unavailable in this layout.
    setPageLink(s_altPage, s_defaultLink);
    setAvailable(s_altPage);
  }
  s_availableCount = getAvailableCount();
  s_enabled = s_availableCount > 0;
}

jint XPR::getAvailableCount() {
  BoolArray* a = s_pageAvailable;
  if (isNullRef(a) || !a->m_data) return 0;
  jint n = 0;
  for (jint i = 0; i < a->m_length; ++i) n += (*a)[i] ? 1 : 0;
  return n;
}

// Returns -1 when no page is available, which start then stores as the current page.
jint XPR::getFirstAvailablePage() {
  BoolArray* a = s_pageAvailable;
  if (isNullRef(a) || !a->m_data) return -1;
  for (jint i = 0; i < a->m_length; ++i)
    if ((*a)[i]) return i;
  return -1;
}

// Counts the flags afresh instead of using s_availableCount, so a change to s_pageAvailable after
// set-up is seen.
jint XPR::isOffered() { return s_enabled && getAvailableCount() > 0 ? 1 : 0; }

jint XPR::getOfferStatus() { return isOffered() ? 0 : -1; }

// Gives null for a missing key, and also before init has stored the MIDlet or when its property
// table is missing. The cast relies on the table holding String values.
String* XPR::getAppProperty(String* key) {
  javax_microedition_midlet_MIDlet* midlet = s_midlet;
  if (isNullRef(midlet) || isNullRef(key) || isNullRef(midlet->m_appProperties)) return nullptr;
  Object* value = midlet->m_appProperties->get(key);
  return isNullRef(value) ? nullptr : static_cast<String*>(value);
}

void XPR::releaseCommands() {
  s_okCommand = nullptr;
  s_backCommand = nullptr;
}

// ----------------------------------------------------------------- visits

void XPR::resetInput() {
  // Clears the actions but sets s_pointerActionPending to 1, where clinit and clearStatics set it
  // to 0.
  s_action.store(kActionNone);
  s_pointerAction.store(kActionNone);
  s_pointerActionPending.store(1);
  s_leftSoftKeyTouched.store(0);
}

void XPR::start(String* loadingText, jint languageIndex) {
  resetInput();
  startThread(loadingText, languageIndex);
  s_loadStepLimit = s_pageCount + 4;
  markVisited();
  // Comes after startThread, which puts the current page back to 0.
  s_currentPage = getFirstAvailablePage();
}

void XPR::startThread(String* loadingText, jint languageIndex) {
  const jint languages = isNullRef(s_languageCodes) ? 0 : s_languageCodes->m_length;
  // An index without a language leaves the page state, the serial and the running thread as they
  // were.
  if (languageIndex < 0 || languageIndex >= languages) return;
  s_pageState.store(kPageLoading);
  // The loading steps count from -1; setPaused uses the same value to start them over.
  s_loadStep = -1;
  s_savedPageState = -1;
  s_languageIndex = languageIndex;
  s_loadingText = loadingText;
  s_currentPage = 0;
  s_firstVisibleRow = 0;
  s_selectedRow = 0;
  s_lineWidths = IntArray::create(kLineWidthCount);
  // fetch_add returns the old value, so adding 1 gives the number of this visit. If the serial was
  // 4, this visit is 5, and a thread left from visit 4 sees 5 and leaves. The serial is raised
  // before s_active is set; the other way round, an old thread still in its sleep could find the
  // promotion active under its own number and carry on next to the new one.
  const jint visit = s_visitSerial.fetch_add(1) + 1;
  s_active.store(1);
  s_loadingFont = javax_microedition_lcdui_Font::getFont(0, 0, kLoadingFontSize);
  XPR* target = create();
  auto* thread = newObject<java_lang_Thread>(java_lang_Thread::kClassId);
  // The visit goes on without its thread: pages can still load, but a pending link is not picked
  // up.
  if (!target || !thread) {
    logPrintf("XPR: no link thread for the visit (the heap is full)");
    return;
  }
  // run reads m_visit as its first step, so it has to be in place before the thread starts.
  target->m_visit = visit;
  thread->initWithRunnable(target);
  // Counted before the start, because the new thread may finish and take itself off the count
  // before start returns. A failed start takes it back here, as run will not.
  s_threadCount.fetch_add(1);
  if (thread->start() < 0) {
    s_threadCount.fetch_sub(1);
    logPrintf("XPR: the link thread could not be started");
  }
}

// The flags are set before the store is touched, so the icon disappears for this session even when
// the marker cannot be written.
void XPR::markVisited() {
  s_visited = 1;
  s_visitedKnown = 1;
  // The store is created only if it does not open as it is. Its existence is the whole marker; no
  // record is written.
  if (!openMarker(0)) openMarker(1);
}

jboolean XPR::wasVisited() {
  // The lookup waits until the promotion is enabled and then happens once, its result being kept
  // in s_visited. Until then the answer is the current value of s_visited, and s_visitedKnown
  // stays 0.
  if (s_enabled && !s_visitedKnown) {
    if (openMarker(0)) s_visited = 1;
    s_visitedKnown = 1;
  }
  return s_visited;
}

// Returns 1 whenever the icon is on offer, including the hidden half of its blink, so the result
// says that the new-offer sign applies and not that something was painted.
jboolean XPR::drawNewIcon(Graphics* g, Image* image, jint x, jint y, jint anchor) {
  if (wasVisited() || !s_enabled || isNullRef(image) || isNullRef(g)) return 0;
  const jlong now = java_lang_System::currentTimeMillis();
  // Time is measured from the last toggle, and a long gap causes one toggle, not several. As
  // s_iconToggleTime starts at 0, the first call flips the icon from shown to hidden.
  if (now - s_iconToggleTime > kIconBlinkMs) {
    s_iconVisible = !s_iconVisible;
    s_iconToggleTime = now;
  }
  if (s_iconVisible) g->drawImage(image, x, y, anchor);
  return 1;
}

// Loading is the one state that is suspended; in other states a pause merely drops the input. A
// second pause while already paused finds kPagePaused and so leaves the saved state untouched.
void XPR::setPaused(jboolean paused) {
  if (paused) {
    if (s_pageState.load() == kPageLoading) {
      s_savedPageState = kPageLoading;
      s_pageState.store(kPagePaused);
    }
    resetInput();
    return;
  }
  if (s_pageState.load() == kPagePaused) {
    s_pageState.store(s_savedPageState);
    // Loading starts over from the beginning instead of going on at the interrupted step.
    s_loadStep = -1;
  }
}

// ---------------------------------------------------------- thread, link

void XPR::run() {
  const jint visit = m_visit;
  // Both tests are needed: s_active tells that a visit is running, the serial that it is still
  // this thread's visit.
  auto mine = [visit] { return s_active.load() && s_visitSerial.load() == visit; };
  while (mine()) {
    // Taking and clearing in one step means that a link stored by another thread just afterwards
    // stays for the next round. With a separate read and clear, it could be wiped unseen.
    String* link = s_pendingLink.exchange(nullptr);
    if (!isNullRef(link)) {
      s_linkToOpen.store(link);
      // Once a link is opened the program ends: the thread's work is done.
      if (openLink()) break;
    }
    // The wait is cut into 50 ms slices with the visit checked before each, so a thread whose
    // visit has ended leaves after about one slice instead of sitting out kThreadPollMs.
    for (jint slept = 0; slept < kThreadPollMs && mine(); slept += kThreadSliceMs)
      java_lang_Thread::sleep(kThreadSliceMs);
  }
  // Both ways out of the loop come through here, which balances the increment in startThread.
  s_threadCount.fetch_sub(1);
}

// Works on s_linkToOpen, the link already taken over, and not on s_pendingLink.
void XPR::openPendingLink() { openLink(); }

// Returns 1 only after the browser request and the exit notice have been made, which tells run to
// stop. The exchange hands a link to a single caller, even if run and openPendingLink arrive
// together.
jboolean XPR::openLink() {
  String* link = s_linkToOpen.exchange(nullptr);
  if (isEmpty(link)) return 0;
  const std::string address = String::toCString(link);
  if (!plat::isBrowsableUrl(address)) {
    logPrintf("XPR: the browser does not open \"%s\"; the promotion goes on", address.c_str());
    s_pageState.store(kPageBrowsing);
    // A link queued while this one was being checked is dropped as well, so browsing resumes with
    // nothing pending.
    s_pendingLink.store(nullptr);
    return 0;
  }
  // The order matters: the request goes out first, the delay follows, and then notifyDestroyed
  // reports the MIDlet as ended. Reporting first could end the program before the request was
  // made.
  javax_microedition_midlet_MIDlet::platformRequest(link);
  java_lang_Thread::sleep(kLinkExitDelayMs);
  s_pageState.store(kPageBrowsing);
  javax_microedition_midlet_MIDlet::notifyDestroyed();
  return 1;
}

// ------------------------------------------------------------- registering

void XPR::registerClass() {
  registerHeaderInitializer(kClassId, sizeof(XPR), &XPR::initHeader);
  registerStaticFieldGroup({"XPR", XPR::staticRoots, XPR::clearStatics});
  setClassInitializer(InitStep::kPromotion, XPR::clinit);
  cGame::setPromotionInit(promotionInitHook);
  cGame::PromotionQueries queries;
  queries.isEnabled = enabledHook;
  queries.getAvailableCount = XPR::getAvailableCount;
  queries.drawNewIcon = XPR::drawNewIcon;
  cGame::setPromotionQueries(queries);
  // The current entries are fetched, changed in one place and set again, so hooks that others have
  // entered are kept.
  GameTickEntries entries = cGame::tickEntries();
  entries.promotionSetPaused = pausedHook;
  cGame::setTickEntries(entries);
}
