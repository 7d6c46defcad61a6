// ZYRAbstractSynchronizationParameters: the base of a package's synchronisation-parameter entities. Such an entity
// is a local entity with one row per synchronisation user ("user_sp", its key) holding the values that the server
// filters what it sends by; its companion pull-query class holds the rows that travel: one per user and combination
// of parameter values.
//
// Each parameter attribute A (isSynchronizationParameters) has a boolean companion "<A>UserDefined" that says
// whether the row's own value applies. The value of A for the subscription (getAttributeForSub): the row's own
// value when user-defined; else the personalisation key bound to A when it has a value (getDefaultKey); else none
// when that key was given by the user (isUserDefinedInPK); else A's default value.
//
// save() saves the row and then writes the pull-query rows (beforeSync): one with the parameter values, or, when
// one value is a list, one per element with the element in the list's place (ZYRSynchronizationParameterRows; an
// empty list writes none); rows of earlier values stay. delete_() deletes the row and every pull-query row of the
// companion class, whatever its user.
//
// Errors (ZYRPersistenceException): 21999 from isUserDefined/setIsUserDefined for a missing or non-boolean
// companion; 21112 from save() when two parameters hold lists, before the row is stored (a failed save changes
// nothing); 21111 and 22100 of the default keys pass on. A failing operation writes "fail in
// ZYRAbstractSynchronizationParameters--<operation>: <name>:<reason>" to the call trace and raises again.
// Threads: as every local entity.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "objectlayer/persistence/ZYRAbstractLocalEntity.h"

namespace objectlayer {

class ZYREntityDelegate;

class ZYRAbstractSynchronizationParameters : public ZYRAbstractLocalEntity {
  public:
    static constexpr int32_t kErrNoCompanion = 21999;

    ZYRAbstractSynchronizationParameters();
    ~ZYRAbstractSynchronizationParameters() override;

    // The entity delegate of the pull-query class: the one set, else the package's delegate of
    // pullQueryClassName(), else a plain entity delegate of no class.
    std::shared_ptr<ZYREntityDelegate> persistentQueryDelegate();
    void setPersistentQueryDelegate(std::shared_ptr<ZYREntityDelegate> delegate);

    // The row's user ("user_sp"; a change marks the row dirty) and its number of list rows ("size_sp", stored
    // without marking anything). Kept in the attributes of those names when the class has them.
    std::optional<std::u16string> user_sp();
    void setUser_sp(const std::optional<std::u16string>& user);
    int32_t size_sp();
    void setSize_sp(int32_t size);

    // The user becomes the package's synchronisation user.
    void beforeSave() override;
    // Writes the pull-query rows of the stored row of user_sp (a new object's values when there is none).
    void beforeSync();

    bool isUserDefined(const ZYRAttributeMetaDataRBS& attribute);
    void setIsUserDefined(const ZYRAttributeMetaDataRBS& attribute, bool flag);
    platform::ObjectPtr getAttributeForSub(const ZYRAttributeMetaDataRBS& attribute);
    // getAttributeForSub of the attribute of that name; nullptr when the class has none.
    platform::ObjectPtr getAttributeForFilter(std::u16string_view name);

    void create() override;
    void update() override;
    void delete_() override;
    void save() override;

  protected:
    // The name under which the package registers the pull-query class's delegate; empty here.
    virtual std::u16string pullQueryClassName() const { return {}; }

  private:
    enum class Operation { Create, Update, Delete, Save };
    void traced(Operation operation);
    void saveWithSubscription();
    AttributePtr companionOf(const ZYRAttributeMetaDataRBS& attribute) const;
    // The values of the parameter attributes for the subscription as `row` holds them, in metadata order.
    std::vector<platform::ObjectPtr> subscriptionValues(ZYRAbstractSynchronizationParameters& row);

    std::shared_ptr<ZYREntityDelegate> persistentQueryDelegate_;
    std::optional<std::u16string> user_sp_;
    int32_t size_sp_ = 0;
};

}  // namespace objectlayer
