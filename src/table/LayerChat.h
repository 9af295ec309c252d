#pragma once
// The card table's chat picker: three pages (16 faces, the ten quick phrases, the chat record
// of the run) behind three tabs, and a box for a line of up to 20 characters with a send
// button. It hands the chosen item to its callback and closes; the sending rules belong to
// the table that passed the callback.
//
// The picker swallows every touch; a touch outside the panel closes it. While the keyboard
// is up (from the start of an edit until 0.1 s after it ends) taps on faces and phrases pick
// nothing, so the tap that puts the keyboard away does not send a face.

#include <functional>
#include <memory>
#include <string>

#include <engine/CheckBoxGroup.h>
#include <engine/EditBox.h>
#include <engine/Geometry.h>
#include <engine/Node.h>
#include <engine/PageView.h>
#include <engine/ScrollView.h>

class LayerChat : public engine::LayerColor {
public:
    // (picker, chat type, index, words): (INPUT, 0, filtered text), (WORDS, 1..10), (EMOJI, 1..16).
    using Callback = std::function<void(LayerChat& picker, int type, int index, const std::string& content)>;

    static constexpr int kFaces = 16;
    static constexpr int kFacesPerRow = 4;
    static constexpr double kKeyboardNoteDelay = 0.1;
    static constexpr engine::Rect kPanel{5, 5, 400, 440};
    enum Page { FacesPage = 0, PhrasesPage = 1, RecordPage = 2 };

    static std::shared_ptr<LayerChat> create(Callback cb);
    LayerChat();

    // A tab's page at once (the tabs call it).
    void showPage(int page);
    // The face, phrase and send actions as their buttons run them.
    void pickFace(int face);
    void pickPhrase(int index);
    void send();
    void close();

    bool keyboardUp() const { return keyboardUp_; }
    std::shared_ptr<engine::EditBox> box() const { return box_; }
    std::shared_ptr<engine::PageView> pages() const { return pages_; }
    std::shared_ptr<engine::CheckBoxGroup> tabs() const { return tabs_; }
    // The scrolling list of a page.
    std::shared_ptr<engine::ScrollView> list(int page) const;
    // The record page's lines, top to bottom.
    std::vector<std::string> recordLines() const;

private:
    void build();
    void buildFaces(engine::ScrollView& list);
    void buildPhrases(engine::ScrollView& list);
    void buildRecord(engine::ScrollView& list);
    void onEdit(engine::EditBox& box, engine::EditBox::EventType event);
    void finish(int type, int index, const std::string& content);

    Callback cb_;
    std::shared_ptr<engine::EditBox> box_;
    std::shared_ptr<engine::PageView> pages_;
    std::shared_ptr<engine::CheckBoxGroup> tabs_;
    std::vector<std::shared_ptr<engine::ScrollView>> lists_;
    std::vector<std::string> recordLines_;
    bool keyboardUp_ = false;
    bool done_ = false;
};
