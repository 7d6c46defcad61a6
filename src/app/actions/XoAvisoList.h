// The notice screens. XoAvisoList is the front page's "Avisos" list: every notice but the withdrawn ones
// ("E0010"), oldest first, with the number of unread ones ("E0001") for the tab's badge; a tap opens XoAvisoDetail
// as a form sheet (960 x 500). The sheet shows the header table (XoHAviso) and the comment, which the rep may edit,
// marks an unread notice read as it opens, and for an unread "ZA3" notice offers "Aceptar" and "Rechazar", which
// record the decision and close it. When it closes it stores an edited comment, writes and submits the notice after
// any change, and has the list read its notices again after a change of the notice.
//
// Threads: main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions/TaskNoticeList.h"
#include "app/actions/TaskNoticeRules.h"
#include "app/actions/TaskTexts.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/ui/Navigator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Table.h"

namespace app {

// What the notice detail tells its list.
class XoAvisoDetailDelegate {
  public:
    virtual ~XoAvisoDetailDelegate() = default;
    virtual void refrescarDatos() = 0;
};

// The header table of a notice: five rows, six when it has a decision field.
class XoHAviso : public TaskNoticeHeader {
  public:
    static constexpr char16_t kClassName[] = u"XoHAviso";
    static constexpr ui::Rect kFrame{15, 70, 490, 600};

    XoHAviso(NoticeRow notice, std::shared_ptr<TaskNoticeData> data);

    std::u16string className() const override { return kClassName; }
    int numberOfRows(int section) const override;
    std::u16string label(int row) const override;
    std::u16string value(int row) const override;

  private:
    std::u16string headerTitle() const override { return task_texts::kInformacionAviso; }

    NoticeRow notice_;
    std::u16string creadoPor_;
    std::u16string estado_;
};

class XoAvisoDetail : public ui::Screen {
  public:
    static constexpr char16_t kClassName[] = u"XoAvisoDetail";
    static constexpr ui::Size kSheetSize{960, 500};
    static constexpr ui::Rect kBarFrame{5, 5, 950, 45};
    static constexpr ui::Rect kCommentFrame{520, 115, 400, 300};
    static constexpr ui::Rect kCommentTitleFrame{520, 60, 400, 50};
    static constexpr int kTagAccept = 90001;
    static constexpr int kTagReject = 90002;
    static constexpr char16_t kCommentField[] = u"comentario";

    struct Button {
        std::u16string title;
        ui::Rect frame;
        int tag = 0;
    };

    XoAvisoDetail(const NoticeRow& notice, std::shared_ptr<TaskNoticeData> data = TaskNoticeData::current());

    std::u16string className() const override { return kClassName; }
    std::u16string key() const override { return notice_.notifId; }
    std::u16string title() const override { return notice_.desc.value_or(u""); }
    void viewDidLoad() override;
    void viewDidDisappear() override;
    void textChanged(std::u16string_view field, std::u16string_view text) override;

    static ui::Presentation presentation();
    void setDelegate(std::weak_ptr<XoAvisoDetailDelegate> d) { delegate_ = std::move(d); }

    const NoticeRow& notice() const { return notice_; }
    const std::shared_ptr<XoHAviso>& headerTable() const { return header_; }
    // The comment box, editable; what is typed is stored in the notice's "A001" line as the sheet goes.
    ui::TextFieldModel commentField() const;
    bool isModify() const { return isModify_; }
    bool avisoModificado() const { return modificado_; }
    bool isModifyComments() const { return commentModified_; }
    const std::vector<Button>& buttons() const { return buttons_; }

    // Intents.
    void backAction();
    void cambiarDecisionAviso(int tag);

  private:
    void refreshNotice();
    void dismissSelf();
    void crearComentario();

    NoticeRow notice_;
    std::shared_ptr<TaskNoticeData> data_;
    std::shared_ptr<XoHAviso> header_;
    std::u16string comment_;
    bool isModify_ = false;
    bool modificado_ = false;
    bool commentModified_ = false;
    bool closed_ = false;
    std::vector<Button> buttons_;
    std::weak_ptr<XoAvisoDetailDelegate> delegate_;
    platform::ScopedObserver exitApp_;
};

class XoAvisoList : public TaskNoticeList<XoAvisoList, NoticeRow, XoAvisoDetail>, public XoAvisoDetailDelegate {
  public:
    static constexpr char16_t kClassName[] = u"XoAvisoList";
    static constexpr ui::Rect kMarkFrame{660, 5, 10, 50};
    static constexpr ui::Rect kDecisionFrame{420, 13, 240, 35};

    struct Row {
        std::u16string text;
        std::u16string detail;    // "dd/MM/yyyy HH:mm", the day alone, or empty
        bool unread = false;      // the black bar
        std::u16string decision;  // "Aceptado", "Rechazado" or empty (read notices)
        const std::u16string& rowNote() const { return decision; }
    };

    explicit XoAvisoList(std::shared_ptr<TaskNoticeData> data = TaskNoticeData::current());

    std::u16string className() const override { return kClassName; }
    void viewDidLoad() override;
    // Loaded without reading the notices (the caller reads them off the main thread: refrescarEnSegundoPlano).
    void viewDidLoadWithoutReading() { loaded_ = true; }

    int contadorElementos() const;
    // Reads the notices again at once; a read that fails (the package not open yet) keeps what is shown.
    void refrescarDatos() override;
    // The same read on a background thread, the rows installed on the main thread (the rows-read observer told
    // there, not when they still cannot be read).
    void refrescarEnSegundoPlano();
    const std::vector<NoticeRow>& avisos() const { return items_; }
    Row row(const NoticeRow& n) const;
    // Told each time the notices were read again (the front page rebuilds the tab's badge).
    void setRowsReadObserver(std::function<void()> observer) { rowsRead_ = std::move(observer); }

    // What the shared list asks: every notice but the withdrawn ones, and its texts.
    static std::vector<NoticeRow> readItems(TaskNoticeData& data);
    static constexpr TaskNoticeListTexts kTexts{u"No se pueden leer los avisos: %@", u"los avisos", "notice-list",
                                                task_texts::kNoExistenAvisos, task_texts::kAvisos};

  private:
    std::function<void()> rowsRead_;
};

}  // namespace app
