// Survey rows for the survey tests: rule and survey stores over rows given here, and a survey with categories
// whose plain concatenated keys would collide.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/actions/SurveyAnswers.h"
#include "app/activity/ActivityClosingSurvey.h"
#include "app/shell/ReadFailures.h"

namespace app::testing {

class RowsSurveyRules final : public SurveyRuleStore {
  public:
    std::map<std::u16string, SurveyPlace> places;
    std::map<std::u16string, std::vector<std::u16string>> zonesOf;
    std::vector<SurveyRuleRow> rows;
    std::optional<SurveyPlace> place(const std::u16string& bp) override {
        const auto it = places.find(bp);
        return it == places.end() ? std::nullopt : std::optional(it->second);
    }
    std::vector<std::u16string> zones(const std::u16string& province) override { return zonesOf[province]; }
    std::vector<SurveyRuleRow> rules() override { return rows; }
};

class RowsSurveys final : public SurveyStore {
  public:
    std::vector<SurveyHead> heads;
    std::vector<SurveyCategory> cats;
    std::vector<SurveyQuestion> qus;
    std::vector<SurveyResponse> sent;
    std::optional<platform::Date> validFrom;  // headValidOn answers the first head for channel "*" only, unless set
    bool failSending = false;
    // When set, the reads of the categories raise as a package that cannot be read does, with this reason.
    const char16_t* failReason = nullptr;

    std::optional<SurveyHead> head(const std::u16string& id) override {
        for (const auto& h : heads)
            if (h.idSurvey == id)
                return h;
        return std::nullopt;
    }
    std::optional<SurveyHead> headValidOn(platform::Date, const std::u16string& channel) override {
        if (channel == u"*" && !heads.empty())
            return heads.front();
        return std::nullopt;
    }
    std::vector<SurveyCategory> categories(const std::u16string& id) override {
        if (failReason)
            throw readFailure(failReason);
        std::vector<SurveyCategory> out;
        for (const auto& c : cats)
            if (c.idSurvey == id)
                out.push_back(c);
        return out;
    }
    std::vector<SurveyQuestion> questions(const std::u16string& id, const std::u16string& cat) override {
        std::vector<SurveyQuestion> out;
        for (const auto& q : qus)
            if (q.idSurvey == id && q.idCat == cat)
                out.push_back(q);
        return out;
    }
    std::vector<SurveyQuestion> allQuestions(const std::u16string& id) override {
        std::vector<SurveyQuestion> out;
        for (const auto& q : qus)
            if (q.idSurvey == id)
                out.push_back(q);
        return out;
    }
    void sendResponse(const SurveyResponse& r) override {
        if (failSending)
            throw std::runtime_error("sin base de datos");
        sent.push_back(r);
    }
};

// Survey 0000000001: category 1 with two yes/no questions (the first mandatory) and a free-text one marked
// mandatory; category 12 with one yes/no question 3; category 2 with a free-text question only.
inline void surveyRows(RowsSurveys& s) {
    s.heads = {{u"0000000001", u"Evaluación del punto de venta", std::nullopt, std::nullopt}};
    s.cats = {{u"0000000001", u"1", u"Visibilidad", u"1"},
              {u"0000000001", u"12", u"Surtido", u"2"},
              {u"0000000001", u"2", u"Comentarios", u"3"}};
    s.qus = {{u"0000000001", u"1", u"23", u"¿Hay cartelería?", u"1", u"2", u"X", u""},
             {u"0000000001", u"1", u"24", u"¿Hay nevera?", u"2", u"2", u"", u"X"},
             {u"0000000001", u"1", u"25", u"Observaciones", u"3", u"1", u"X", u""},
             {u"0000000001", u"12", u"3", u"¿Tiene barril?", u"1", u"2", u"X", u""},
             {u"0000000001", u"2", u"1", u"Otros", u"1", u"1", u"", u""}};
}

}  // namespace app::testing
