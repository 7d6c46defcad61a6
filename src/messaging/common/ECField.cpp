#include "messaging/common/ECField.h"

#include "messaging/common/Assert.h"

void ECField::typeMismatch() {
    qdipAssert(false, "EVFALSE", __PRETTY_FUNCTION__, __FILE__, __LINE__);
}

ETINT32 ECField::ChangeType(EFieldType type) {
    type_ = type;
    switch (type) {
        case eFTINT8:
        case eFTINT16:
        case eFTINT32:
        case eFTUINT16:
        case eFTUINT32:
            value_ = int64_t{0};
            break;
        case eFTDOUBLE:
            value_ = 0.0;
            break;
        case eFTEBOOLEAN:
            value_ = false;
            break;
        case eFTECString:
            value_ = ECString();
            break;
        case eFTECDateTime:
            value_ = ECDateTime();
            break;
        case eFTECTimeSpan:
            value_ = ECTimeSpan();
            break;
        case eFTECByteArray:
            value_ = ECArray<unsigned char>();
            break;
        default:
            value_ = std::monostate();
            break;
    }
    return ERR_Success;
}

ECField& ECField::operator=(ETINT32 value) {
    type_ = eFTINT32;
    value_ = int64_t{value};
    return *this;
}
ECField& ECField::operator=(ETDOUBLE value) {
    type_ = eFTDOUBLE;
    value_ = value;
    return *this;
}
ECField& ECField::operator=(ETBOOLEAN value) {
    type_ = eFTEBOOLEAN;
    value_ = value;
    return *this;
}
ECField& ECField::operator=(const char* value) {
    return *this = ECString(value);
}
ECField& ECField::operator=(const ECString& value) {
    type_ = eFTECString;
    value_ = value;
    return *this;
}
ECField& ECField::operator=(const ECDateTime& value) {
    type_ = eFTECDateTime;
    value_ = value;
    return *this;
}
ECField& ECField::operator=(const ECTimeSpan& value) {
    type_ = eFTECTimeSpan;
    value_ = value;
    return *this;
}
ECField& ECField::operator=(const ECArray<unsigned char>& value) {
    type_ = eFTECByteArray;
    value_ = value;
    return *this;
}

ECField::operator int() const {
    if (const int64_t* v = std::get_if<int64_t>(&value_); v && isInteger(type_))
        return static_cast<int>(*v);
    typeMismatch();
    return 0;
}

ECField::operator double() const {
    if (const double* v = std::get_if<double>(&value_))
        return *v;
    typeMismatch();
    return 0.0;
}

ECField::operator bool() const {
    if (const bool* v = std::get_if<bool>(&value_))
        return *v;
    typeMismatch();
    return false;
}

ECField::operator const char*() const {
    if (const ECString* v = std::get_if<ECString>(&value_))
        return v->GetString();
    typeMismatch();
    return "";
}

ECField::operator ECDateTime() const {
    if (const ECDateTime* v = std::get_if<ECDateTime>(&value_))
        return *v;
    typeMismatch();
    return ECDateTime();
}

ECField::operator ECTimeSpan() const {
    if (const ECTimeSpan* v = std::get_if<ECTimeSpan>(&value_))
        return *v;
    typeMismatch();
    return ECTimeSpan();
}

ECField::operator ECTemplateString<char>*() {
    if (ECString* v = std::get_if<ECString>(&value_))
        return v;
    typeMismatch();
    return nullptr;
}
