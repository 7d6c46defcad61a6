// PVSegmSimulation: the modal Horeca questionnaire. It walks the question tree from node 0, one answer at a time
// and never back; a final answer shows the segment and keeps its type and image codes, which closing hands to
// the delegate. Closing before a final answer hands over none for both, so nothing changes.
//
// The screen is a table of one 300-point row holding the question (or the result) with the answer buttons and a
// progress bar beside it; the widget renders what the accessors below publish.
//
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>

#include "app/pdv/PVQuestionStore.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

class PVSegmSimulationProtocol {
  public:
    virtual ~PVSegmSimulationProtocol() = default;
    // nullopt: leave the field unchanged; empty: clear it.
    virtual void setTypeSeg(const std::optional<std::u16string>& type, const std::optional<std::u16string>& image) = 0;
};

class PVSegmSimulation : public ui::Screen, public ui::TableSource {
  public:
    static constexpr char16_t kClassName[] = u"PVSegmSimulation";
    static constexpr double kRowHeight = 300;
    static constexpr double kQuestionFontSize = 20;
    static constexpr double kResultFontSize = 30;
    static constexpr int kQuestionLines = 12;
    static constexpr double kYesCornerRadius = 5;
    static constexpr double kOtherCornerRadius = 8;  // the no and third buttons

    PVSegmSimulation();
    std::u16string className() const override { return kClassName; }
    const ui::TableSource* tableSource() const override { return this; }

    void setDelegate(PVSegmSimulationProtocol* d) { delegate_ = d; }

    void selectYes();
    void selectNo();
    void selectOther();
    // Hands `type` and `image` to the delegate and dismisses the sheet.
    void closeModal();

    // What the sheet shows.
    int indexQuestion() const { return indexQuestion_; }
    const std::u16string& text() const { return text_; }
    bool showsResult() const { return result_; }
    float progress() const { return progress_; }
    bool progressAnimated() const { return progressAnimated_; }
    const std::u16string& yesTitle() const { return yesTitle_; }
    const std::u16string& noTitle() const { return noTitle_; }
    bool answersHidden() const { return result_; }
    bool otherButtonHidden() const { return result_ || otherHidden_; }
    const std::optional<std::u16string>& type() const { return type_; }
    const std::optional<std::u16string>& image() const { return image_; }
    const PVQuestionStore& questionStore() const { return store_; }

    // TableSource: one section, one row, no header.
    int numberOfRows(int) const override { return 1; }
    ui::CellModel cell(ui::IndexPath path) const override;
    std::optional<double> rowHeight(ui::IndexPath) const override { return kRowHeight; }

  private:
    void answer(bool yes);
    void setButtons(const PVQuestionSimulation& node);
    void showResult(const std::optional<std::u16string>& text);

    PVQuestionStore store_;
    PVSegmSimulationProtocol* delegate_ = nullptr;
    int indexQuestion_ = 0;
    std::u16string text_;
    bool result_ = false;
    float progress_ = 0;
    bool progressAnimated_ = false;
    std::u16string yesTitle_;
    std::u16string noTitle_;
    bool otherHidden_ = true;
    std::optional<std::u16string> type_;
    std::optional<std::u16string> image_;
};

}  // namespace app
