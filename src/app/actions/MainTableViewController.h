// The alerts overview, the front page's "Alertas" tab: the open alerts grouped by priority, one section per
// priority present (critical, high, medium, low), each a header bar over one row of alert cards that scrolls
// sideways (MultipleListViewController, a CardListSource). A card opens the alert detail; a header opens the
// full-screen list of its priority. The front page reads contadorElementos() for the tab's badge.
//
// Threads: main thread; updateAlertList() reads the groups on a background thread and installs them on the main
// thread.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/AlertData.h"
#include "app/actions/AlertLooks.h"
#include "app/actions/XoAlertDetail.h"
#include "platform/ui/CardList.h"
#include "platform/ui/Screen.h"

namespace app {

// What the card list tells the overview: the card `row` of the priority `section` (0 critical ... 3 low).
class selectionDelegate {
  public:
    virtual ~selectionDelegate() = default;
    virtual void showDetailForPath(ui::IndexPath path) = 0;
};

// What the overview asks of the front page.
class navigateMainTableProtocol {
  public:
    virtual ~navigateMainTableProtocol() = default;
    virtual void navigateToBP(const std::optional<std::u16string>& number,
                              const std::optional<std::u16string>& role) = 0;
    virtual void updateForFinal() = 0;
    // A background reload has put new groups in place (the badge follows them).
    virtual void overviewReloaded() {}
};

// What the full-screen list of one priority tells the overview.
class XoAlertExpandListDelegate {
  public:
    virtual ~XoAlertExpandListDelegate() = default;
    virtual void updateList() = 0;
    virtual void dNavigateToBP(const std::optional<std::u16string>& number,
                               const std::optional<std::u16string>& role) = 0;
};

class MultipleListViewController : public ui::CardListSource {
  public:
    static constexpr double kColumnWidth = 200;
    static constexpr int kTagName = 89000;
    static constexpr int kTagCategory = 89001;
    static constexpr int kTagDate = 89002;
    static constexpr int kTagStripe = 89003;

    // What one card shows.
    struct Card {
        std::u16string name;
        std::u16string category;
        std::u16string date;
        ui::Color stripe;
    };
    // The card's parts in a column of `size`.
    struct CardFrames {
        ui::Rect container, stripe, name, category, date;
    };
    static CardFrames framesFor(ui::Size size);
    static constexpr double kNameFont = 17;
    static constexpr double kOtherFont = 15;

    // The cards of the first alerts read ahead, by alert id.
    using ReadCards = std::vector<std::pair<std::u16string, Card>>;

    // `readAhead`: cards already read (off the main thread), taken in place of reading them when drawn.
    MultipleListViewController(std::vector<AlertRow> list, ui::Color pColor, int section,
                               std::shared_ptr<AlertData> data, std::shared_ptr<const ReadCards> readAhead = nullptr);
    // What the card of the alert shows, read from the package (a query or two).
    static Card readCard(AlertData& data, const AlertRow& a, ui::Color pColor);

    int numberOfCards() const override { return static_cast<int>(list_.size()); }
    double cardWidth() const override { return kColumnWidth; }
    ui::CardModel card(int index, ui::Size size) const override;
    void tapCard(int index) override;

    // Filling the card of index i (nullopt past the list).
    std::optional<Card> cardAt(int index) const;
    int section() const { return section_; }
    const std::vector<AlertRow>& list() const { return list_; }
    void setDelegate(selectionDelegate* d) { delegate_ = d; }

  private:
    std::vector<AlertRow> list_;
    ui::Color pColor_;
    int section_;
    std::shared_ptr<AlertData> data_;
    std::shared_ptr<const ReadCards> readAhead_;
    selectionDelegate* delegate_ = nullptr;
};

class MainTableViewController : public ui::Screen,
                                public selectionDelegate,
                                public XoAlertDetailProtocol,
                                public XoAlertExpandListDelegate {
  public:
    static constexpr char16_t kClassName[] = u"MainTableViewController";
    static constexpr int kViewTag = 8000;
    static constexpr int kHeaderTagBase = 400000;
    static constexpr double kRowHeight = 100;
    static constexpr double kHeaderHeight = 30;
    static constexpr ui::Size kExpandListSize{700, 720};

    // Reads the four groups at once, on the calling thread. Before the start-up has opened the package the read
    // fails: the overview then does not know its alerts (known() false) and shows "Cargando ..." in place of "No
    // existen Alertas" until a reload reads them.
    explicit MainTableViewController(std::shared_ptr<AlertData> data = AlertData::current());
    // Without `readNow` nothing is read: the overview shows its loading state until a reload (updateAlertList)
    // has read the groups off the main thread.
    MainTableViewController(std::shared_ptr<AlertData> data, bool readNow);
    bool known() const { return known_; }

    std::u16string className() const override { return kClassName; }

    void setDelegate(navigateMainTableProtocol* d) { delegate_ = d; }

    // Reloads, on a background thread, the groups without the closed alerts.
    void updateAlertList();
    // Reloads at once, keeping the closed alerts until the next cleaning.
    void refrescarDatos();
    // Drops the closed alerts in place and answers the number left (the tab's badge).
    int contadorElementos();
    // Whether a background reload is out.
    bool busy() const { return reloads_.load() > 0; }

    // The table: sections (at least 1), their titles and card lists.
    int getCurrentSections();
    int numberOfSections() const;
    std::u16string titleForSection(int section) const;
    // The card list of a displayed section (none without alerts).
    std::shared_ptr<MultipleListViewController> cardList(int section);
    // The alerts of a displayed section, or nullopt.
    std::optional<std::vector<AlertRow>> datosParaSeccion(int section) const;
    const std::vector<AlertRow>& group(alerts::Priority p) const { return groups_[static_cast<size_t>(p)]; }

    // Intents: a header tap opens the full-screen list; a card opens the detail.
    void tapInSection(int section);
    void showDetailForPath(ui::IndexPath path) override;

    // XoAlertDetailProtocol, XoAlertExpandListDelegate.
    void dNavigateToBP(const std::optional<std::u16string>& number, const std::optional<std::u16string>& role) override;
    void updateForFinalize() override;
    void updateList() override { updateForFinalize(); }

    // The cards a background reload reads ahead for each priority: more than a row shows.
    static constexpr std::size_t kCardsReadAhead = 8;

  private:
    using Groups = std::array<std::vector<AlertRow>, alerts::kPriorityCount>;
    using ReadCards = std::array<std::shared_ptr<const MultipleListViewController::ReadCards>, alerts::kPriorityCount>;
    // None when the package cannot be read yet.
    static std::optional<Groups> readGroups(AlertData& data, bool dropClosed);
    // The first cards of each group: a row's first drawing would read each one's facts on the main thread, a
    // table scan each at field size.
    static ReadCards readFirstCards(AlertData& data, const Groups& groups);
    void install(std::optional<Groups> groups, ReadCards cards = {});
    void rebuildSections();

    std::shared_ptr<AlertData> data_;
    Groups groups_;
    ReadCards cards_;
    bool known_ = false;  // the groups were read
    std::vector<char16_t> existence_;
    std::vector<std::shared_ptr<MultipleListViewController>> controllers_;
    navigateMainTableProtocol* delegate_ = nullptr;
    std::atomic<int> reloads_{0};
};

}  // namespace app
