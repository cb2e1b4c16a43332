// The exercise window's layout: everything is placed from the client size by fixed proportions
// for two, four or six tiles, and the caption fonts are fitted to the captions of the task.
#include <algorithm>

#include "toolkit/SysUtils.h"
#include "window/Tolvamirform.h"
#include "window/Tolvamirlook.h"

using namespace tolvamir_window;

namespace {

// Caption fitting grows a font point by point while the text fits; a face whose text would not
// grow with its size (a broken font) stops here instead of looping on.
constexpr int kLargestCaptionSize = 1000;
// The caption fits remembered at most: many levels' worth; past it they are forgotten together.
constexpr size_t kRememberedCaptionFits = 4096;
// Captions grown ahead in one tick of the timer: about a millisecond of work.
constexpr int kCaptionsFittedATick = 8;

}  // namespace

int TruncProduct(int v, double k) {
    // The constant keeps its double rounding and the product is formed in extended precision, so
    // a product that is an integer in decimal arithmetic comes out one lower (1080 x 1.2 = 1295).
    return static_cast<int>(static_cast<long double>(v) * static_cast<long double>(k));
}

void TTolvamirMainForm::FormResize(TObject*) {
    if (!Visible() || loadFailed) return;
    const int cw = ClientWidth(), ch = ClientHeight();
    const int side = TruncProduct(std::min(cw, ch), 1.2) / 4;

    // The task presentation shows them again.
    CenterPanel->Hide();
    for (size_t k = 0; k < 6; ++k) {
        Panel[k]->Hide();
        PanelRamka[k]->Hide();
    }

    const int b = ch / 8;
    PlaceControlBar();
    CenterPanel->SetBounds(0, 0, cw, ch - b);
    const int w = CenterPanel->Width(), h = CenterPanel->Height();
    // The big frame lies just below the visible part of the centre panel.
    SDuzaRamka->SetBounds(8, h, w - 16, b / 2);

    for (TPanel* p : PRys) p->SetBounds(p->Left(), p->Top(), side, side);

    const int u = h - b;
    auto centreAt = [side](TPanel* p, int x, int top) { p->SetBounds(x - side / 2, top, side, side); };
    auto offScreen = [w, h, side](TPanel* p) { p->SetBounds(w, h, side, side); };
    const int topRow = u / 4 - side / 2;
    const int bottomRow = (3 * u) / 4 - side / 2 + side / 8;
    switch (engine.exercise.count) {
        case 2:
            centreAt(PRys[0], w / 4, (2 * u) / 4 - side / 4);
            centreAt(PRys[1], (3 * w) / 4, (2 * u) / 4 - side / 4);
            for (size_t k = 2; k < 6; ++k) offScreen(PRys[k]);
            break;
        case 4:
            centreAt(PRys[0], w / 4, topRow);
            centreAt(PRys[1], (3 * w) / 4, topRow);
            centreAt(PRys[2], w / 4, bottomRow);
            centreAt(PRys[3], (3 * w) / 4, bottomRow);
            offScreen(PRys[4]);
            offScreen(PRys[5]);
            break;
        case 6:
            for (size_t k = 0; k < 3; ++k) {
                const int x = ((2 * static_cast<int>(k) + 1) * w) / 6;
                centreAt(PRys[k], x, topRow);
                centreAt(PRys[k + 3], x, bottomRow);
            }
            break;
        default:
            break;  // the picture panels stay where they are
    }

    for (size_t k = 0; k < 6; ++k) {
        const TPanel* pic = PRys[k];
        const int width = TruncProduct(pic->Width(), 1.4);
        Panel[k]->SetBounds(pic->Left() + pic->Width() / 2 - width / 2, pic->Top() + pic->Height() + 10, width,
                            pic->Height() / 6);
        Shape[k]->Brush()->Color = Panel[k]->Color();
        Shape[k]->Pen()->Color = Panel[k]->Color();
        Shape[k]->Brush()->Style = TBrushStyle::bsClear;

        TPanel* frame = PanelRamka[k];
        frame->SetBounds(pic->Left() - 2, pic->Top() - 2, pic->Width() + 4, pic->Height() + 4);
        SRamkaOdpowiedzi[k]->SetBounds(frame->Left() - 8, frame->Top() - 8, frame->Width() + 16, frame->Height() + 16);
        SRamkaOdpowiedzi[k]->Hide();

        ShapeRys[k]->Brush()->Color = PRys[k]->Color();
        ShapeRys[k]->Pen()->Color = PRys[k]->Color();
        ShapeRys[k]->Brush()->Style = TBrushStyle::bsClear;
    }
}

void TTolvamirMainForm::PlaceCursor(int row, int tile, bool visible, TColor fill) {
    const TPanel* p = tileControls.TilePanel(row, tile);
    if (!p) return;
    // The ring of pen width 8 fills exactly the 8-pixel margin around the tile panel.
    SKursor->SetBounds(p->Left() - 8, p->Top() - 8, p->Width() + 16, p->Height() + 16);
    SKursor->SetVisible(visible);
    SKursor->Brush()->Color = fill;
    engine.exercise.cursorRow = row;
    engine.exercise.cursorCol = tile;
}

// ---- Caption fitting ----------------------------------------------------------------------------

bool TTolvamirMainForm::CaptionsShown() const {
    const int kind = engine.KindOfLevel(engine.settings.level);
    return kind == 0 || kind == 1;
}

int TTolvamirMainForm::TileCount() const {
    return std::clamp(engine.exercise.count, 0, 6);
}

namespace {

// Steps 2 to 4 for a label whose caption is set and whose font is at 1 point: the font grows
// point by point while the caption stays narrower than maxWidth and no higher than maxHeight.
int GrowFont(TLabel& l, int maxWidth, int maxHeight) {
    l.SetAutoSize(true);
    for (int size = 1; size < kLargestCaptionSize; ++size) {
        if (l.Width() >= maxWidth || Trim(l.Caption()).empty() || l.Height() > maxHeight) break;
        l.Font()->SetSize(size + 1);
    }
    return l.Font()->Size();
}

// The limits of a caption in its tile panel.
int CaptionWidthLimit(const TPanel& p) {
    return p.Width() - p.Height() / 2;
}
int CaptionHeightLimit(const TPanel& p) {
    return p.Height() * 4 / 5;
}

}  // namespace

std::string TTolvamirMainForm::CaptionFitKey(const std::string& caption, const TFont& font, int maxWidth,
                                             int maxHeight) const {
    std::string key = caption;
    key += '\0';
    key += font.Name();
    for (int v : {static_cast<int>(font.Style()), font.Height(), maxWidth, maxHeight, GraphicsPixelsPerInch()}) {
        key += '\0';
        key += std::to_string(v);
    }
    return key;
}

int TTolvamirMainForm::GrowCaption(int tile) {
    TLabel* l = tileControls.Label(0, tile);
    const TPanel* p = tileControls.TilePanel(0, tile);
    if (!l || !p) return 1;
    if (CaptionsShown()) l->SetCaption(engine.exercise.captions[static_cast<size_t>(tile)]);
    l->Hide();
    l->SetAlign(TAlign::alNone);
    l->Font()->SetSize(1);
    const int maxWidth = CaptionWidthLimit(*p);
    const int maxHeight = CaptionHeightLimit(*p);
    std::string key = CaptionFitKey(l->Caption(), *l->Font(), maxWidth, maxHeight);
    auto known = captionFits.find(key);
    if (known != captionFits.end()) {
        // The label's own size does not matter: the alignment below gives it the whole tile.
        l->Font()->SetSize(known->second);
    } else {
        const int reached = GrowFont(*l, maxWidth, maxHeight);
        if (captionFits.size() >= kRememberedCaptionFits) captionFits.clear();
        captionFits.emplace(std::move(key), reached);
    }
    const int reached = l->Font()->Size();
    l->SetAutoSize(false);
    l->SetAlign(TAlign::alClient);
    l->Show();
    return reached;
}

void TTolvamirMainForm::FitCaptionsAhead() {
    TLabel* l = tileControls.Label(0, 0);
    const TPanel* p = tileControls.TilePanel(0, 0);
    if (!l || !p || !fitAheadTimer) return;
    const int maxWidth = CaptionWidthLimit(*p), maxHeight = CaptionHeightLimit(*p);
    if (maxWidth <= 0 || maxHeight <= 0) return;
    // Every tile panel has the size of the first, and every caption label its font.
    TFont font(*l->Font());
    font.SetSize(1);
    const int level = engine.settings.level;
    const std::string queuedFor = std::to_string(level) + '\0' + CaptionFitKey("", font, maxWidth, maxHeight);
    if (queuedFor == fitQueuedFor) return;
    fitQueuedFor = queuedFor;
    if (!fitLabel) fitLabel = std::make_unique<TLabel>(nullptr);
    fitLabel->SetAutoSize(false);
    fitLabel->SetParentFont(false);
    fitLabel->Font()->Assign(font);
    fitLabel->SetBounds(0, 0, maxWidth, maxHeight);
    // The level's captions are grown first; the queue is taken from its end.
    std::vector<std::string> captions;
    const int position = engine.PositionOfLevel(level);
    for (int around : {position + 1, position - 1, position}) {
        const int at = around == position ? level : engine.LevelOfPosition(around);
        if (at < 0 || static_cast<size_t>(at) >= engine.material.levels.size()) continue;
        const int kind = engine.KindOfLevel(at);
        if (kind != 0 && kind != 1) continue;  // captions are shown of pairs and collections only
        for (const CZestaw& set : engine.material.levels[static_cast<size_t>(at)].sets)
            for (int32_t k = 0; k < set.count && k < CZestaw::kMaxElements; ++k)
                captions.push_back(set.elements[static_cast<size_t>(k)].word);
    }
    fitQueue.clear();
    for (std::string& c : captions)
        if (!captionFits.count(CaptionFitKey(c, font, maxWidth, maxHeight))) fitQueue.push_back(std::move(c));
    // The remembered fits never thrash: only as many are grown ahead as can be kept.
    if (fitQueue.size() > kRememberedCaptionFits / 2)
        fitQueue.erase(fitQueue.begin(), fitQueue.end() - static_cast<ptrdiff_t>(kRememberedCaptionFits / 2));
    fitAheadTimer->SetEnabled(!fitQueue.empty());
}

void TTolvamirMainForm::FitAheadTimerTimer() {
    const TPanel* p = tileControls.TilePanel(0, 0);
    if (!p || !fitLabel) {
        fitAheadTimer->SetEnabled(false);
        return;
    }
    const int maxWidth = CaptionWidthLimit(*p), maxHeight = CaptionHeightLimit(*p);
    // A few captions a tick keep the window's answers to input prompt. Growing ahead is only a
    // head start: a caption it could not measure is grown when its task shows it.
    try {
        FitQueuedCaptions(maxWidth, maxHeight);
    } catch (const std::exception&) {
        fitQueue.clear();
    }
    if (fitQueue.empty()) fitAheadTimer->SetEnabled(false);
}

void TTolvamirMainForm::FitQueuedCaptions(int maxWidth, int maxHeight) {
    for (int n = 0; n < kCaptionsFittedATick && !fitQueue.empty(); ++n) {
        const std::string caption = std::move(fitQueue.back());
        fitQueue.pop_back();
        fitLabel->SetAutoSize(false);
        fitLabel->SetCaption(caption);
        fitLabel->Font()->SetSize(1);
        std::string key = CaptionFitKey(caption, *fitLabel->Font(), maxWidth, maxHeight);
        if (captionFits.count(key)) continue;
        if (captionFits.size() >= kRememberedCaptionFits) captionFits.clear();
        captionFits.emplace(std::move(key), GrowFont(*fitLabel, maxWidth, maxHeight));
    }
}

void TTolvamirMainForm::ApplyCaptionSize(int size) {
    size = std::min(size, ClientWidth() / 40);
    const int n = TileCount();
    for (int k = 0; k < n; ++k)
        if (TLabel* l = tileControls.Label(0, k)) l->Font()->SetSize(size);
}

void TTolvamirMainForm::ShowTilePanels() {
    const int n = TileCount();
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        PanelRamka[k]->Show();
        Panel[k]->SetVisible(engine.showCaptions);
    }
    PanelZdanie->Hide();
}

void TTolvamirMainForm::FitAllCaptions() {
    int minSize = 100;
    const int n = TileCount();
    for (int k = 0; k < n; ++k) minSize = std::min(minSize, GrowCaption(k));
    ApplyCaptionSize(minSize);
    ShowTilePanels();
}

void TTolvamirMainForm::FitOneCaption(int tile) {
    ApplyCaptionSize(std::min(100, GrowCaption(tile)));
    ShowTilePanels();
}
