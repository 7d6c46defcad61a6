// PVQuestionStore: the fixed decision tree of the Horeca segmentation questionnaire, twelve yes/no nodes that end
// in a named segment with an establishment-type and an image-level code (SEG_VALUE codes of ZGC_TIPOESTAB and
// ZGC_SGNIVELIMG). The tree is built in code and is the same for every point of sale.
//
// In a node an absent code (nullopt) leaves its field unchanged; an empty code clears it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct PVQuestionSimulation {
    std::u16string question;
    int number = 0;  // equal to the node's index in the store
    bool finalYes = false;
    bool finalNo = false;
    int nextQuestionYes = 0;  // read only when the yes is not final
    int nextQuestionNo = 0;
    float progress = 0;
    std::optional<std::u16string> segmentationYes;
    std::optional<std::u16string> segmentationNo;
    std::optional<std::u16string> segmentationOther;
    bool optionsYesNo = true;  // "SI"/"NO"; otherwise "CARO"/"BARATO" and a third answer
    std::optional<std::u16string> typeYes;
    std::optional<std::u16string> imageYes;
    std::optional<std::u16string> typeNo;
    std::optional<std::u16string> imageNo;
};

class PVQuestionStore {
  public:
    static constexpr int kNodeCount = 12;

    PVQuestionStore();
    // The node at `index`; throws std::out_of_range past the tree.
    const PVQuestionSimulation& questionAtIndex(int index) const;
    const std::vector<PVQuestionSimulation>& allQuestions() const { return questions_; }

  private:
    std::vector<PVQuestionSimulation> questions_;
};

}  // namespace app
