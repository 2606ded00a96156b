// XPR (class id 132): the in-game promotion. A screen of offers of the
// maker, each of which can open a web link, with its own data resource
// (texts in several languages, a bitmap font, images), configured by the
// application properties of the MIDlet. All of its state is static (one
// promotion per process); instances exist only as the target of the
// promotion's link thread (Runnable part) and as the command listener that
// is kept when commands are used (CommandListener part).
//
// Files: xpr_data.cpp (the data file, its readers, texts, font, property
// texts), xpr.cpp (class set-up, the promotion's set-up, offers, visits,
// visited marker, new-offer icon, thread and link, pause), xpr_pages.cpp
// (the page state machine, loading steps and input), xpr_paint.cpp (the
// painting and the host state).
//
// Threads. The game thread runs every routine here except XPR::run (the
// link thread) and the pointer hit test, which the UI thread runs under the
// game lock. The link thread and the game thread share s_active,
// s_visitSerial, s_pendingLink, s_linkToOpen and s_pageState, which are
// atomics; the pending link is taken with one exchange, so a link is
// opened at most once. Each thread belongs to one visit and leaves when
// that visit has ended, even when a later visit has started meanwhile.
//
// Safety of the data file. Every offset, length and cursor read is checked
// against the bytes it reads: an entry whose offsets do not fit the file
// reads as null, a blob or text list that runs past its entry reads as
// null (the cursor moves to the end of the entry), metric records above
// the highest character code are skipped and a character without a row
// draws nothing and measures 0.
#pragma once
#include <atomic>

#include "runtime/interfaces.h"
#include "runtime/object.h"
#include "runtime/types.h"

class BoolArray;
class ByteArray;
class IntArray;
class ObjectArray;
class ShortArray;
class String;
class cGame;
class javax_microedition_lcdui_Command;
class javax_microedition_lcdui_Displayable;
class javax_microedition_lcdui_Font;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class javax_microedition_midlet_MIDlet;

class XPR : public Object, public java_lang_Runnable, public javax_microedition_lcdui_CommandListener {
 public:
  static constexpr jint kClassId = kClass_XPR;

  // ------------------------------------------------------------ constants
  // Pool strings.
  static constexpr jint kPoolDataName = 0;         // the data resource
  static constexpr jint kPoolEmpty = 1;            // the empty text
  static constexpr jint kPoolOff = 11;             // invalid (flag 2), bare value
  static constexpr jint kPoolNull = 12;            // invalid (flag 4)
  static constexpr jint kPoolZero = 13;            // "no value"; leading zero
  static constexpr jint kPoolSeparator = 14;       // key/value separator
  static constexpr jint kPoolTerminator = 15;      // value terminator
  static constexpr jint kPoolLinkKey = 16;         // link page key, bare value
  static constexpr jint kPoolPlaceholder = 17;     // template placeholder
  static constexpr jint kPoolItemParameter = 19;   // item number parameter
  static constexpr jint kPoolFromSuffix = 20;      // default-link template suffix
  static constexpr jint kPoolPagesKey = 21;        // property: intro/link/last entries
  static constexpr jint kPoolListNew = 22;         // list name: item template
  static constexpr jint kPoolListAll = 23;         // list name: default link
  static constexpr jint kPoolWideTag = 26;         // layout tag of 6-byte rows
  static constexpr jint kPoolTemplateKey = 29;     // property: item link template
  static constexpr jint kPoolParameterMarker = 30; // template marker: add parameters
  static constexpr jint kPoolItemsKey = 31;        // property: item values
  static constexpr jint kPoolUrlKey = 32;          // property: default link
  static constexpr jint kPoolBannerKey = 33;       // property: banner text
  static constexpr jint kPoolIntroKey = 34;        // intro page key
  static constexpr jint kPoolList0Key = 36;        // property: list 0 values
  static constexpr jint kPoolList1Key = 37;        // property: list 1 values
  static constexpr jint kPoolLinkPageSuffix = 38;  // link page parameter
  static constexpr jint kPoolLineBreak = 44;       // "\n"
  static constexpr jint kPoolEncoding = 45;        // text encoding name
  static constexpr jint kPoolTextImageLang1 = 46;  // languages with the link
  static constexpr jint kPoolTextImageLang2 = 47;  //   page's text image
  static constexpr jint kPoolLanguageMarker = 48;  // language parameter in a link
  static constexpr jint kPoolVisitStore = 49;      // record store of the visit marker

  // Data file entries.
  static constexpr jint kEntryHeader = 0;
  static constexpr jint kEntryTexts = 1;
  static constexpr jint kEntryFont = 2;
  static constexpr jint kEntryCommonImages = 3;
  static constexpr jint kEntryItemImages = 4;
  static constexpr jint kEntryIntroImages = 5;
  static constexpr jint kEntryList0Images = 6;
  static constexpr jint kEntryList1Images = 7;
  static constexpr jint kEntryLinkImages = 8;
  static constexpr jint kEntryAltImage = 9;

  // Text indices relative to s_textBase (A).
  static constexpr jint kTextAltTitle = 1;
  static constexpr jint kTextAltBody = 2;
  static constexpr jint kTextOk = 7;
  static constexpr jint kTextBack = 8;
  static constexpr jint kTextLinkButton = 9;
  static constexpr jint kTextItemLinkButton = 10;
  static constexpr jint kTextList0First = 14;

  static constexpr jint kCommonImageCount = 14;
  static constexpr jint kLineWidthCount = 10;
  static constexpr jint kListCount = 3;
  static constexpr jint kItemPageKind = 4;
  static constexpr jint kValidFlags = 7;
  // isValidValue's flag bits.
  static constexpr jint kFlagNotEmpty = 1;
  static constexpr jint kFlagNotOff = 2;
  static constexpr jint kFlagNotNull = 4;
  // Font recolourings (sheets 1 and 2) of palette entry 1.
  static constexpr jint kFontColour1 = 0x00B4EF;
  static constexpr jint kFontColour2 = 0xFF0000;
  // The banner's page width.
  static constexpr jint kBannerWidth = 640;

  // Actions.
  static constexpr jint kActionNone = 0;
  static constexpr jint kActionUp = 21;
  static constexpr jint kActionDown = 32;
  static constexpr jint kActionLeft = 23;
  static constexpr jint kActionRight = 24;
  static constexpr jint kActionSelect = 25;
  static constexpr jint kActionBack = 26;
  static constexpr jint kActionLink = 27;
  // Page states.
  static constexpr jint kPageLoading = 0;
  static constexpr jint kPageBrowsing = 1;
  static constexpr jint kPageFinishing = 4;
  static constexpr jint kPagePaused = 5;
  static constexpr jint kPageOpening = 6;

  // ------------------------------------------------------------ slots
  void* getInterface(jint classId) override;
  // Runnable slot 0: the link thread of one visit.
  void run() override;
  // CommandListener slot 0: OK runs update(25), back update(26); only when
  // commands are used (xpr_pages.cpp).
  void commandAction(javax_microedition_lcdui_Command* command,
                     javax_microedition_lcdui_Displayable* displayable) override;

  static Object* initHeader(void* block);
  // A new instance; null when the object heap is exhausted.
  static XPR* create();

  // The visit this thread target belongs to (s_visitSerial when started).
  jint m_visit;

  // ================================================ data file and texts
  // ---- data file and texts (xpr_data.cpp)
  // Reader state: the open file's offset count (0 closed), its offsets
  // (null closed), the cursor inside the current entry's bytes, and the
  // total size of the resource when it was opened.
  static jint s_dataOffsetCount;
  static IntArray* s_dataOffsets;
  static jint s_readCursor;
  static jint s_dataSize;
  // Font: the sheet and its two recolourings (Image[3]), metric rows
  // ((maxChar + 1) x (4 + s_metricRowExtra) bytes), the column of each
  // value, the space glyph's height and the spacing after each glyph.
  static ObjectArray* s_fontImages;
  static ByteArray* s_charMetrics;
  static jint s_metricRowExtra;
  static jint s_metricColumnX;
  static jint s_metricColumnY;
  static jint s_metricColumnWidth;
  static jint s_metricColumnHeight;
  static jint s_lineHeight;
  static jint s_charSpacing;
  // Entry 0 and the texts of the current language.
  static ObjectArray* s_languageCodes;  // String[]
  static ObjectArray* s_list0Names;     // String[]
  static ObjectArray* s_list1Names;     // String[]
  static ObjectArray* s_list2Names;     // String[]
  static jint s_itemCount;
  static BoolArray* s_altLayoutFlags;   // bool[1]
  static String* s_layoutTag;
  static jint s_languageIndex;
  static ObjectArray* s_texts;          // String[]; an empty text is null
  static ShortArray* s_textEnds;
  static String* s_bannerText;
  // Text indices (computeTextIndices): A, and the last text index of lists
  // 0 and 1 (F0, F1).
  static jint s_textBase;
  static jint s_list0LastText;
  static jint s_list1LastText;

  // Opens the resource (pool 0), reads count and offsets; 1, or 0 with the
  // reader closed. A count of 0 or offsets that are negative, decreasing or
  // past the resource's end are refused.
  static jint openData();
  // Clears the reader state (the file counts as closed).
  static void closeData();
  // The bytes of entry index; null when closed, out of range, empty, or
  // when the resource ends before the entry does.
  static ByteArray* readDataEntry(jint index);
  // Cursor readers over an entry's bytes. Past the end: readShort gives 0,
  // the others null; the cursor then stands at the end of data.
  static jint readShort(ByteArray* data);
  static ByteArray* readBytes(ByteArray* data);
  static javax_microedition_lcdui_Image* readImage(ByteArray* data);
  // A text list; null when its count or any text runs past the entry.
  static ObjectArray* readStrings(ByteArray* data);
  // Entry 0: language codes, item names (returned), list names, the
  // alternate-layout flag and the layout tag (6-byte rows with pool 26).
  // Null when the entry is missing or cut short, or has no language.
  static ObjectArray* readHeader();
  // Entry 1 for language: s_texts and s_textEnds; 0 when the entry or
  // the block is missing or cut short (the texts then stay null).
  static jboolean loadTexts(jint language);
  // Entry 2: the three sheets, the metric rows, line height, spacing, then
  // formatBannerText. 0 when the entry is missing or cut short.
  static jboolean loadFont();
  // A new String of text index; "null" for an absent text.
  static String* getText(jint index);
  // Column column of row ch; 0 for a character without a row.
  static jint getCharMetric(jint ch, jint column);
  static void computeTextIndices(ObjectArray* itemNames);
  // The PNG bytes[offset, offset + length) with palette entry paletteIndex
  // set to rgb and the chunk's CRC renewed; without a whole "PLTE" chunk
  // inside the range the bytes are decoded unchanged.
  static javax_microedition_lcdui_Image* createRecolouredImage(ByteArray* bytes, jint offset, jint length,
                                                             jint paletteIndex, jint rgb);
  static jboolean isValidValue(String* text, jint flags);
  static String* getParameterValue(String* source, String* key, String* templ);
  static void formatBannerText();

  // ================================================ set-up, thread, link
  // ---- set-up, offers, visits, thread and link (xpr.cpp)
  // Pages and their tables.
  static jint s_introPage;
  static jint s_list0Page;
  static jint s_list1Page;
  static jint s_linkPage;
  static jint s_altPage;
  static jint s_pageCount;
  static ObjectArray* s_pageLinks;      // String[page count]
  static BoolArray* s_pageAvailable;    // bool[page count]
  static IntArray* s_pageKinds;         // int[page count]
  static ObjectArray* s_pageImages;     // Image[page count]
  // Lists: links of offered entries (String[3][]), their name indices
  // (int[3][]), each name's text index (int[3][]), offered counts (int[3]).
  static ObjectArray* s_listLinks;
  static ObjectArray* s_listEntryNames;
  static ObjectArray* s_listTextIndices;
  static IntArray* s_listEntryCounts;
  // Configuration.
  static javax_microedition_midlet_MIDlet* s_midlet;
  static Object* s_canvas;
  static jboolean s_useCommands;
  static Object* s_commandListener;
  static XPR* s_listenerInstance;  // the instance kept when commands are used
  static String* s_linkTemplate;
  static jboolean s_addLinkParameters;
  static String* s_defaultLink;
  static jint s_itemLinkCount;
  static jint s_availableCount;
  static jboolean s_enabled;
  static IntArray* s_altPageEntries;  // int[1]
  static jint s_lastLoadStep;
  // Geometry.
  static jint s_pageWidth;
  static jint s_pageHeight;
  static jint s_pageCenterX;
  static jint s_pageCenterY;
  static jint s_topMargin;
  static jint s_middleY;
  static jint s_bottomButtonY;
  static jint s_softKeyMarginLeft;
  static jint s_softKeyMarginRight;
  static jint s_buttonColour;
  // Visits.
  static std::atomic<jboolean> s_active;
  // Number of the current visit (one more for each started visit).
  static std::atomic<jint> s_visitSerial;
  // Link threads still running (a test aid and a diagnostic).
  static std::atomic<jint> s_threadCount;
  static String* s_loadingText;
  static javax_microedition_lcdui_Font* s_loadingFont;
  static std::atomic<String*> s_pendingLink;
  static std::atomic<String*> s_linkToOpen;
  static jboolean s_visited;
  static jboolean s_visitedKnown;
  static jboolean s_iconVisible;
  static jlong s_iconToggleTime;
  // Sleeps of the link thread (ms): between looks for a pending link, and
  // between the browser request and the end of the program.
  static constexpr jint kThreadPollMs = 1000;
  static constexpr jint kLinkExitDelayMs = 200;
  static constexpr jint kIconBlinkMs = 800;

  // Class initial values (statics set-up step 16).
  static void clinit();
  static void clearStatics();
  static Object** const* staticRoots(jint* count);
  // Geometry, then (once per process, with a canvas) the set-up.
  static void init(Object* midlet, Object* canvas, jint width, jint height, Object* listener);
  static void init(Object* midlet, Object* canvas, jint width, jint height);
  static void setUp();
  static jint getAvailableCount();
  static jint getFirstAvailablePage();
  // 1 when enabled and a page is offered, else 0; the sister answers 0
  // and -1.
  static jint isOffered();
  static jint getOfferStatus();
  static void start(String* loadingText, jint languageIndex);
  static void startThread(String* loadingText, jint languageIndex);
  static jboolean wasVisited();
  static void markVisited();
  static jboolean drawNewIcon(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* image, jint x,
                              jint y, jint anchor);
  // Opens s_linkToOpen: a link the browser request refuses is logged and
  // dropped (page state back to 1, the program goes on); else the request,
  // 200 ms, page state 1 and the end of the program.
  static void openPendingLink();
  // openPendingLink's work; 1 when the link went to the browser request.
  static jboolean openLink();
  // Pause (1): a loading visit is saved as state 5, and the input is reset
  // in every state; resume (0) restores a saved state with the loading
  // restarted from its first step.
  static void setPaused(jboolean paused);
  // Action 0, pointer action 0, pointer-action-pending set, left soft key
  // not touched (defined in xpr.cpp: the visit start and pause use it).
  static void resetInput();
  // The MIDlet's property, null when the key is absent (or no MIDlet).
  static String* getAppProperty(String* key);
  static void releaseCommands();
  // Registers the class, its statics group, step 16 and the game's hooks
  // (loading step 9, the menus' queries, the pause entry).
  static void registerClass();

  // ================================================ pages and input (pp)
  // ---- pages, input, painting and host state (xpr_pages.cpp, xpr_paint.cpp)
  // Every static of the class (these too) is defined, emptied and rooted
  // in xpr.cpp, as one statics group; those files define functions only.
  static std::atomic<jint> s_pageState;
  static jint s_savedPageState;
  static jint s_loadStep;
  static jint s_loadStepLimit;
  static jint s_currentPage;
  static jint s_pageTextIndex;
  static jint s_buttonTextIndex;
  static jboolean s_pageHasLink;
  static jboolean s_isListPage;
  static jint s_currentList;
  static jint s_listEntryCount;
  static jint s_visibleRows;
  static jint s_firstVisibleRow;
  static jint s_selectedRow;
  // Pointer words (the UI thread writes them under the game lock).
  static std::atomic<jint> s_action;
  static std::atomic<jint> s_pointerAction;
  static std::atomic<jint> s_pointerActionPending;
  static std::atomic<jint> s_leftSoftKeyTouched;
  static jboolean s_leftArrowHighlight;
  static jboolean s_rightArrowHighlight;
  static javax_microedition_lcdui_Command* s_okCommand;
  static javax_microedition_lcdui_Command* s_backCommand;
  // Resources of a visit.
  static ObjectArray* s_commonImages;  // Image[14]
  static javax_microedition_lcdui_Image* s_languageImage;
  static javax_microedition_lcdui_Image* s_linkPageTextImage;
  static ObjectArray* s_listImages;    // Image[3][]
  // Painting.
  static jint s_fontIndex;
  static IntArray* s_lineWidths;  // int[10]
  static jint s_textHeight;
  static jint s_textWidth;
  static jboolean s_measureOnly;
  static jint s_buttonX;
  static jint s_buttonY;
  static jint s_buttonWidth;
  static jint s_buttonHeight;
  static jint s_linkImageX;
  static jint s_linkImageY;
  static jint s_linkImageWidth;
  static jint s_linkImageHeight;
  static jint s_rowX;
  static jint s_rowWidth;
  static jint s_rowHeight;
  static jint s_rowsTop;
  static jint s_highlightY;
  static jint s_upArrowY;
  static jint s_downArrowY;
  static jint s_arrowHighlightFrames;

  static jint update(jint action);
  static void loadStep(jint step);
  static void enterPage();
  static void freeResources(jboolean all);
  static jint getPointerAction(jint x, jint y);
  static jint pointerPressed(jint x, jint y);
  static jint pointerReleased(jint x, jint y);
  static void pointerDragged(jint x, jint y);
  static void paint(javax_microedition_lcdui_Graphics* g);
  static void paintPage(javax_microedition_lcdui_Graphics* g);
  static void paintListPage(javax_microedition_lcdui_Graphics* g);
  static void layoutLinkButton();
  static void drawLinkButton(javax_microedition_lcdui_Graphics* g);
  static void drawWrappedText(String* text, javax_microedition_lcdui_Graphics* g, jint width, jint x, jint y,
                              jint anchor);
  static void drawArrow(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint size, jint colour,
                        jboolean vertical, jboolean pointsDown);
  static void drawSoftKeys(javax_microedition_lcdui_Graphics* g);
  static void fillGradient(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint width, jint height,
                           jint fromRgb, jint toRgb);
  static void drawProgressBar(javax_microedition_lcdui_Graphics* g, jint y, jint width, jint step, jint total);
  static void setClip(javax_microedition_lcdui_Graphics* g, jint x, jint y, jint w, jint h);
  // The 640 x 480 page into the portrait frame a quarter turn clockwise, in
  // 64 tiles of 80 x 60 (page point (px, py) lands on (479 - py, px)).
  static void copyPageToScreen(javax_microedition_lcdui_Graphics* screen, javax_microedition_lcdui_Image* page);
  // The host state's handler (state 31) and the pointer hooks of the
  // canvas's pointer slots.
  static void registerScreen();
};
