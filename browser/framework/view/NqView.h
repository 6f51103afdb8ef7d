// Views: reference-counted event sinks with a rectangle in their parent, an ordered circular
// list of children, public and private flags and optional attachments in the sink's tag list.
// Everything is 16.16 fixed point. A parent holds one reference on each child; index 0 is
// drawn first (bottom).
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/graphics/NqGeometry.h"

class NqCanvas;
class NqRODom;
struct NqRODomNode;
class NqViewLayer;
class NqAppContainer;
class NqApplication;
class NqRefCnt;
class hsGRegion;
class hsPath;

// One node of the opaque view list: the view and the area covered by it and by every opaque
// view drawn after it, in device pixels.
struct NqOpaqueNode;

class NqSoftKeys;
class NqViewLayout;
class NqViewAdorner;

struct NqSize {
    int32_t fWidth, fHeight;
};

// A view's scroll parameters: the scroll bar's mode and whether it shows.
struct NqViewScrollParams {
    uint8_t fMode;
    bool fVisible;
};

class NqView : public NqEventSink {
  public:
    enum Flags : uint8_t {
        kVisible_Flag = 0x01,
        kCanFocus_Flag = 0x02,
        kInvalOnResize_Flag = 0x04,
        kClickable_Flag = 0x08,
        kAutoScrollY_Flag = 0x10,
        kViewFlagsMask = 0x1F,
    };
    enum PrivFlags : uint16_t {
        kBuffered_PrivFlag = 0x0001,
        kHasLayout_PrivFlag = 0x0002,
        kHasAdorner_PrivFlag = 0x0004,
        kHasClipPath_PrivFlag = 0x0008,
        kHasTranslate_PrivFlag = 0x0010,
        kHasContentBounds_PrivFlag = 0x0020,
        kIsLayer_PrivFlag = 0x0040,
        kIsAC_PrivFlag = 0x0080,
        kInLayout_PrivFlag = 0x0100,
        kFocus_PrivFlag = 0x0200,
        kOpaque_PrivFlag = 0x0400,
        kHasScrollParams_PrivFlag = 0x0800,
        kBeingPopped_PrivFlag = 0x1000,
        kHasSoftKeys_PrivFlag = 0x2000,
        kCoverSurface_PrivFlag = 0x4000,
    };
    enum Tag : int32_t {
        kViewLayout_TagList = 5,
        kViewAdorner_TagList = 6,
        kViewTranslate_TagList = 7,
        kViewClipPath_TagList = 8,
        kViewContentBounds_TagList = 9,
        kViewScrollParams_TagList = 10,
        kViewSoftKeys_TagList = 11,
    };
    enum FocusReason : int32_t { kPrevFocus = 0, kNextFocus = 1, kDirectFocus = 2 };
    enum NotifyCode : uint16_t { kDestroyed_Notify = 0, kSoftKeysChanged_Notify = 1 };
    enum ScrollIndicator : uint32_t { kScrollUp_Indicator = 1, kScrollDown_Indicator = 2 };
    // Insert behind this marks "last".
    static NqView* const kBehindLast;

    explicit NqView(uint32_t flags = kVisible_Flag);
    ~NqView() override;

    // --- virtual operations in slot order (after the sink's destructor, Destroy,
    // HandleEvent and listener hook) ---
    bool HandleEvent(NqEvent* event) override;
    virtual void setFlags(uint32_t newFlags, uint32_t oldFlags);
    virtual bool setSize(int32_t width, int32_t height);
    virtual bool getPreferredSize(NqSize* out, const NqSize* available);
    virtual bool reserved8();
    virtual bool getFocusRect(NqRect* out);
    virtual void inflate(const NqRODom* dom, const NqRODomNode* node);
    virtual void inflateChildren(const NqRODom* dom, const NqRODomNode* node);
    // Called by the view inflater once the element's children are built.
    virtual void inflateDone(const NqRODom* dom, const NqRODomNode* node);
    virtual bool getScrollIndicator(uint32_t* bits);
    virtual void getScrollRange(int32_t* position, int32_t* contentHeight, int32_t* visibleHeight);
    virtual void setScrollbarMode(int32_t mode);
    virtual void click(const NqPoint& p, bool inside, uint16_t state);
    virtual void penDown(const NqPoint& p, bool inside);
    virtual void penMoved(const NqPoint& p, bool inside);
    virtual void penUp(const NqPoint& p, bool inside);
    virtual void doubleClick(const NqPoint& p, bool inside);
    virtual void onDraw(NqCanvas* canvas);
    virtual bool drawBuffered(NqCanvas* canvas, uint8_t alpha);
    virtual void onDrawOver(NqCanvas* canvas);
    // Whether onDrawOver does anything: a view that overrides it answers true. Otherwise a view
    // whose area misses the clip is passed over without a canvas state of its own.
    virtual bool hasDrawOver() const { return false; }
    virtual void focusChanged(bool gained, NqView* other, int32_t reason);
    virtual void layerActivated(bool active);
    virtual void visibleInTreeChanged(bool shown);
    virtual void onVisibleInTreeChanged(bool shown);
    virtual void sizeChanged();
    virtual void postLayout();
    virtual bool scrollToShow(const NqRect& r);
    virtual void invalidateTop(const NqRect& r);
    virtual bool onKey(NqEvent* keyEvent);
    virtual bool moveFocus(bool forward);
    virtual bool focusNextChild(NqView* from, bool forward);

    // --- tree ---
    int32_t countChildren() const;
    NqView* getChild(int32_t index) const;
    int32_t indexOfChild(const NqView* view) const;
    // Refuses (nothing changes) a view that is this view or one of its ancestors.
    void insertChild(NqView* view, NqView* behind);
    void addChild(NqView* view, int32_t index = -1);
    void adoptChild(NqView* view, int32_t index = -1);
    void addChildAt(NqView* view, int32_t x, int32_t y, int32_t index = -1);
    void adoptChildAt(NqView* view, int32_t x, int32_t y, int32_t index = -1);
    void insertChildAfter(NqView* view, NqView* sibling);
    void replaceChildAt(NqView* view, int32_t index);
    bool removeChild(NqView* child);
    void removeChildAt(int32_t index);
    bool removeFromParent();
    NqView* findByName(const char* name, int32_t* id);
    NqView* findByProperty(const char* name, int32_t value);
    NqApplication* getApplication() const;
    NqViewLayer* getLayer() const;
    NqView* getLayerFocus() const;
    bool isVisibleInTree() const;
    NqView* getParent() const { return fParent; }
    NqView* firstChild() const { return fFirstChild; }
    NqView* lastChild() const { return fFirstChild ? fFirstChild->fHindSibling : nullptr; }
    // nil after the last child
    NqView* nextSibling() const {
        return !fParent || fForeSibling == fParent->fFirstChild ? nullptr : fForeSibling;
    }
    // nil before the first child
    NqView* prevSibling() const {
        return !fParent || this == fParent->fFirstChild ? nullptr : fHindSibling;
    }
    NqAppContainer* getRootAC() const;
    bool isAncestorOf(const NqView* view) const; // this view or above it

    // --- geometry ---
    bool setLocation(int32_t x, int32_t y);
    bool setLocationPixels(int32_t x, int32_t y) { return setLocation(x << 16, y << 16); }
    bool offsetBy(int32_t dx, int32_t dy) { return setLocation(fX + dx, fY + dy); }
    bool setDimensions(const NqSize& size) { return setSize(size.fWidth, size.fHeight); }
    bool setSizePixels(int32_t w, int32_t h) { return setSize(w << 16, h << 16); }
    bool setBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    bool setBoundsRect(const NqRect* r);
    bool setBoundsPixels(int32_t x, int32_t y, int32_t w, int32_t h) {
        return setBounds(x << 16, y << 16, w << 16, h << 16);
    }
    void getBounds(NqRect* out) const;
    void getLocalBounds(NqRect* out) const;
    bool containsPoint(int32_t x, int32_t y) const;
    bool getVisibleRect(const NqRect* r, NqRect* out) const;
    bool localToParent(const NqPoint& p, NqPoint* out) const;
    bool localToLayer(const NqPoint& p, NqPoint* out) const;
    bool localToFloater(const NqPoint& p, NqPoint* out) const;
    void contentToView(NqRect* r) const;
    void viewToContent(NqRect* r) const;
    int32_t getX() const { return fX; }
    int32_t getY() const { return fY; }
    int32_t getWidth() const { return fWidth; }
    int32_t getHeight() const { return fHeight; }
    // From the root's coordinates to this view's (the locations, translations and buffer
    // offsets on the way).
    void rootTransform(hsGMatrix* out) const;

    // --- attachments ---
    void setClipPath(const hsPath* path);
    void setScrollOffset(int32_t x, int32_t y);
    void scrollBy(int32_t dx, int32_t dy);
    bool getScrollOffset(NqPoint* out) const;
    bool setContentBounds(const NqRect* bounds);
    bool getContentBounds(NqRect* out) const;
    void setSoftKeys(NqSoftKeys* keys, bool exclusive);
    NqSoftKeys* getSoftKeys(bool* exclusive) const;
    // The layout that places the children (the view keeps a reference; nil removes it); with
    // now set the children are placed at once, else at the next change of size or children.
    void setLayout(NqViewLayout* layout, bool now);
    NqViewLayout* getLayout() const;
    // The adorner drawn under the view's own drawing (a reference kept; nil removes it).
    void setAdorner(NqViewAdorner* adorner);
    NqViewAdorner* getAdorner() const;
    void setOpaque(bool on);
    void setVisible(bool on) { setFlag(kVisible_Flag, on); }
    void setFocusable(bool on) { setFlag(kCanFocus_Flag, on); }
    void setInvalOnResize(bool on) { setFlag(kInvalOnResize_Flag, on); }
    void setClickable(bool on) { setFlag(kClickable_Flag, on); }
    void setBuffered(bool on, uint8_t alpha);
    // Buffered at alpha 255, or no longer, with nothing drawn again: for an opaque view, whose
    // buffer holds the pixels it draws onto the screen, while it only moves.
    void setBufferedQuietly(bool on);

    uint32_t getFlags() const { return fFlags; }
    uint32_t getPrivFlags() const { return fPrivFlags; }
    bool isVisible() const { return fFlags & kVisible_Flag; }
    bool canFocus() const { return fFlags & kCanFocus_Flag; }
    bool isLayer() const { return fPrivFlags & kIsLayer_PrivFlag; }
    bool isAC() const { return fPrivFlags & kIsAC_PrivFlag; }
    bool isBuffered() const { return fPrivFlags & kBuffered_PrivFlag; }
    bool hasPrivFocusBit() const { return fPrivFlags & kFocus_PrivFlag; }
    bool isOpaqueForDrawing() const;
    uint8_t getBufferAlpha() const { return fBufferAlpha; }
    void setCoverSurface(bool on);

    // --- invalidation, drawing and focus ---
    void invalidateRect(const NqRect* r);
    void invalidate() { invalidateRect(nullptr); }
    void postInvalidate(const NqRect* r);
    void invalidateScrollbar();
    void draw(NqCanvas* canvas);
    // The opaque views of the tree drawn through the canvas (its matrix and clip), the view
    // drawn first at the head.
    void collectOpaque(NqCanvas* canvas, NqOpaqueNode** list);
    void drawPlain(NqCanvas* canvas);
    bool takeFocus(bool forward);
    bool focusInLayer(NqView* view, bool forward);
    void markSoftKeysStale();

    // --- scrolling and focus search ---
    bool scrollOrFocus(int32_t amount);
    void showRect(const NqRect* r);
    void updateScrollbar();
    bool scrollbarShows() const;
    // The first visible focusable view of the subtree (this one first).
    NqView* firstFocusable(bool forward);
    // The next focusable view after a child (nil when there is none), climbing to the layer.
    NqView* nextFocusable(NqView* from, bool forward);
    bool getContentExtent(int32_t* top, int32_t* bottom) const;

    // A view-notify event's parts.
    static uint32_t NotifyViewID(const NqEvent* e);
    static int32_t NotifyCode(const NqEvent* e); // -1 for other events

  protected:
    void setPrivFlag(uint16_t bit, bool on) {
        fPrivFlags = on ? uint16_t(fPrivFlags | bit) : uint16_t(fPrivFlags & ~bit);
    }
    void setFlag(uint32_t bit, bool on) {
        uint32_t old = fFlags;
        setFlags(on ? old | bit : old & ~bit, old);
    }
    void doLayout();
    void markOpaqueStale();
    bool subtreeHasOpaque() const;
    void sendNotify(uint16_t code);
    void dropFocusInSubtree(int32_t reason);

  private:
    void unlink(NqView* child);
    void invalidateMoved();
    void drawNormal(NqCanvas* canvas);
    bool takeFromOpaqueList(NqCanvas* canvas);
    void drawScrollbar(NqCanvas* canvas);

    NqView* fParent = nullptr;
    NqView* fFirstChild = nullptr;
    NqView* fForeSibling = nullptr;
    NqView* fHindSibling = nullptr;
    int32_t fX = 0, fY = 0;
    int32_t fWidth = 0, fHeight = 0;
    uint16_t fPrivFlags = 0;
    uint8_t fFlags = 0;
    uint8_t fBufferAlpha = 255;

    friend class NqViewLayer;
    friend class NqAppContainer;
    friend class NqViewBuffer;
};

struct NqOpaqueNode;
void NqFreeOpaqueViewList(NqOpaqueNode* list);
