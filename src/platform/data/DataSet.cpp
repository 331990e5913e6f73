/*
 * Keeps a result in memory and gives a cursor, editing, filtering, sorting and searching over it.
 * rows_ holds the packed records, view_ lists the indexes of the shown ones in display order, and
 * pos_ is a position in view_, not in rows_. Open loads the rows and binds the fields, and
 * RebuildView derives view_ from filter and sort order. Edit and Append fill buffer_, fields write
 * to it through SetBufferValue, and Post packs it into a new record after StoreRow has taken it.
 * Moves and searches that position the cursor first settle a pending edit through CheckBrowseMode,
 * and listeners hear of changes through Notify.
 */
#include "DataSet.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using qlk::data::Cell;

namespace {

// Parts are trimmed and blank ones dropped, so " a ; ;b" split at ";" gives "a" and "b". The last
// part ends at the text's size, which puts start one past it and ends the loop.
std::vector<std::string> SplitNames(const std::string& names, const char* separators) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find_first_of(separators, start);
        if (end == std::string::npos) end = names.size();
        std::string part = Trim(std::string_view(names).substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// The comma expressions assign `out` and then return true; on unknown text `out` stays unset, so
// callers must test the result first.
bool ParseBoolean(const std::string& text, bool& out) {
    std::string t = LowerCase(Trim(text));
    if (t == "true" || t == "t" || t == "yes" || t == "y" || t == "1" || t == "-1") return out = true, true;
    if (t == "false" || t == "f" || t == "no" || t == "n" || t == "0") return out = false, true;
    return false;
}

// Text that TextToDateTime rejects gets a second chance with TryStrToDateTime. Only EConvertError
// is caught; other exceptions pass through.
bool ParseDateTime(const std::string& text, TDateTime& out) {
    try {
        out = TextToDateTime(text);
        return true;
    } catch (const EConvertError&) {
        return TryStrToDateTime(text, out);
    }
}

[[noreturn]] void ConversionFailed(const std::string& text, const char* what, const std::string& field) {
    throw EConvertError("'" + text + "' is not a valid " + what + " (field " + field + ")");
}

bool IsDateTimeType(TFieldType type) { return type == ftDateTime; }
bool IsIntegerType(TFieldType type) { return type == ftInteger || type == ftLargeint || type == ftAutoInc; }
bool IsFloatType(TFieldType type) { return type == ftFloat || type == ftCurrency; }

// One comparison of a filter: field, operator, literal.
struct Condition {
    std::string field;
    std::string op;
    Variant literal;
};

// Groups joined by "or", conditions inside a group joined by "and".
std::vector<std::vector<Condition>> ParseFilter(const std::string& text) {
    // For example a=1 and b>2 or c='x' becomes two groups, {a=1, b>2} and {c='x'}, so "and" binds
    // tighter than "or". There are no parentheses.
    std::vector<std::vector<Condition>> groups(1);
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    auto fail = [&] { throw EDatabaseError("cannot read the filter: " + text); };
    while (true) {
        skipBlanks();
        if (i >= text.size()) break;
        Condition c;
        // Brackets allow names with blanks or operator characters in them; a bare name ends at the
        // first of those.
        if (text[i] == '[') {
            size_t close = text.find(']', i);
            if (close == std::string::npos) fail();
            c.field = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t start = i;
            while (i < text.size() && !std::strchr(" \t=<>!", text[i])) ++i;
            c.field = text.substr(start, i - start);
        }
        skipBlanks();
        size_t opStart = i;
        while (i < text.size() && std::strchr("=<>!", text[i])) ++i;
        // The whole run of operator characters is taken at once, so "=<" is read as one operator
        // and refused below.
        c.op = text.substr(opStart, i - opStart);
        if (c.op == "!=") c.op = "<>";
        if (c.field.empty() ||
            (c.op != "=" && c.op != "<>" && c.op != "<" && c.op != ">" && c.op != "<=" && c.op != ">="))
            fail();
        skipBlanks();
        if (i < text.size() && text[i] == '\'') {
            std::string value;
            for (++i;; ++i) {
                if (i >= text.size()) fail();
                if (text[i] == '\'') {
                    // A doubled quote stands for one quote inside the text: 'it''s' gives it's. A
                    // single one ends the literal.
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        value += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            c.literal = value;
        } else {
            size_t start = i;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
            // An unquoted literal ends only at white space, so a joiner needs a blank before it:
            // in "a=1and b=2" the word is "1and", not 1.
            std::string word = text.substr(start, i - start);
            std::int64_t integer;
            double real;
            // Integers are tried before reals, so that large whole numbers are not forced through
            // a double.
            if (TryStrToInt64(word, integer))
                c.literal = Variant(static_cast<long long>(integer));
            else if (TryStrToFloat(word, real))
                c.literal = real;
            else if (LowerCase(word) == "null")
                c.literal = Null;
            else
                fail();
        }
        groups.back().push_back(std::move(c));
        skipBlanks();
        size_t wordStart = i;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        std::string joiner = LowerCase(text.substr(wordStart, i - wordStart));
        if (joiner == "or")
            groups.emplace_back();
        else if (joiner != "and" && !joiner.empty())
            fail();
    }
    return groups;
}

// `comparison` is negative, zero or positive, as CompareCells returns it. The last line serves
// ">=", the one operator left, since ParseFilter refuses others.
bool Holds(const std::string& op, int comparison) {
    if (op == "=") return comparison == 0;
    if (op == "<>") return comparison != 0;
    if (op == "<") return comparison < 0;
    if (op == ">") return comparison > 0;
    if (op == "<=") return comparison <= 0;
    return comparison >= 0;
}

}  // namespace

std::vector<std::string> SplitFieldNames(const std::string& names) { return SplitNames(names, ";"); }

// ---- TField ----

Variant TField::Value() const { return dataset_ ? dataset_->CurrentCell(index_).ToVariant() : Variant(); }

std::string TField::AsString() const { return FormatValue(type_, Value()); }

// Null gives empty text. For a boolean field 0 gives "False" and the text "y" gives "True"; text
// that is neither a boolean nor a date for its type is shown as it is stored instead of raising.
std::string TField::FormatValue(TFieldType type, const Variant& value) {
    if (value.IsNull()) return {};
    bool flag;
    if (type == ftBoolean && (value.IsNumber() || ParseBoolean(value.Text(), flag)))
        return (value.IsNumber() ? value.ToDouble() != 0 : flag) ? "True" : "False";
    TDateTime moment;
    if (IsDateTimeType(type) && value.IsNumber()) return DateTimeToStr(TDateTime(value.ToDouble()));
    if (IsDateTimeType(type) && ParseDateTime(value.Text(), moment)) return DateTimeToStr(moment);
    return value.ToString();
}

// Values that are not text, null included, go straight to ToInt64. Text in a boolean field is read
// as a boolean first, so "yes" gives 1 instead of a conversion error.
std::int64_t TField::AsLargeInt() const {
    Variant v = Value();
    if (!v.IsText()) return v.ToInt64();
    if (type_ == ftBoolean) return AsBoolean() ? 1 : 0;
    std::int64_t out;
    if (!TryStrToInt64(Trim(v.Text()), out)) ConversionFailed(v.Text(), "integer value", name_);
    return out;
}

double TField::AsFloat() const {
    Variant v = Value();
    if (v.IsText()) {
        double out;
        if (!TryStrToFloat(Trim(v.Text()), out)) ConversionFailed(v.Text(), "floating point value", name_);
        return out;
    }
    return v.ToDouble();
}

bool TField::AsBoolean() const {
    Variant v = Value();
    if (v.IsNull()) return false;
    if (v.IsText()) {
        bool out;
        if (!ParseBoolean(v.Text(), out)) ConversionFailed(v.Text(), "boolean value", name_);
        return out;
    }
    return v.ToDouble() != 0;
}

// Null gives a default TDateTime and a number is taken as the date value itself; text that cannot
// be parsed raises with the field's name.
TDateTime TField::AsDateTime() const {
    Variant v = Value();
    if (v.IsNull()) return TDateTime();
    if (v.IsText()) {
        TDateTime out;
        if (!ParseDateTime(v.Text(), out)) ConversionFailed(v.Text(), "date and time", name_);
        return out;
    }
    return TDateTime(v.ToDouble());
}

// Brings a value to the form its field type stores, raising EConvertError with the original text
// when that fails. Null passes through, and blank text becomes null for the integer, float,
// boolean and date types, while other types keep it as text.
Variant TField::Convert(TFieldType type, const Variant& value, const std::string& fieldName) {
    if (value.IsNull()) return value;
    if (IsIntegerType(type)) {
        if (value.IsInteger()) return value;
        // Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        if (value.IsReal()) return Variant(static_cast<long long>(std::llround(value.Real())));
        std::string text = Trim(value.Text());
        if (text.empty()) return Null;
        std::int64_t out;
        if (!TryStrToInt64(text, out)) ConversionFailed(value.Text(), "integer value", fieldName);
        return Variant(static_cast<long long>(out));
    }
    if (IsFloatType(type)) {
        if (value.IsNumber()) return value.ToDouble();
        std::string text = Trim(value.Text());
        if (text.empty()) return Null;
        double out;
        if (!TryStrToFloat(text, out)) ConversionFailed(value.Text(), "floating point value", fieldName);
        return out;
    }
    if (type == ftBoolean) {
        if (value.IsNumber()) return Variant(value.ToDouble() != 0);
        std::string text = Trim(value.Text());
        if (text.empty()) return Null;
        bool out;
        if (!ParseBoolean(text, out)) ConversionFailed(value.Text(), "boolean value", fieldName);
        return Variant(out);
    }
    if (IsDateTimeType(type)) {
        if (value.IsNumber()) return Variant(TDateTime(value.ToDouble()));
        std::string text = Trim(value.Text());
        if (text.empty()) return Null;
        TDateTime out;
        if (!ParseDateTime(text, out)) ConversionFailed(value.Text(), "date and time", fieldName);
        return Variant(out);
    }
    return value.IsText() ? value : Variant(value.ToString());
}

void TField::SetValue(const Variant& value) {
    if (!dataset_) throw EDatabaseError("field " + name_ + " has no dataset");
    // The conversion runs before the buffer is touched, so a refused value leaves the old one in
    // place.
    dataset_->SetBufferValue(index_, Convert(type_, value, name_));
}

void TField::SetAsString(const std::string& value) { SetValue(Variant(value)); }

void TField::SetAsDateTime(TDateTime value) {
    // Numeric fields take the date as its number, and Convert then rounds it for integer types:
    // 45000.75 would be kept as 45001. Other types take it as text.
    if (IsIntegerType(type_) || IsFloatType(type_))
        SetValue(Variant(value.Val));
    else
        SetValue(Variant(DateTimeToText(value)));
}

// ---- TFields ----

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count()) throw EDatabaseError("field index out of range: " + std::to_string(index));
    return fields_[index];
}

// Ignores case; when several columns share a name the first one wins. Null when there is none,
// whereas FieldByName raises.
TField* TFields::FindField(const std::string& name) const {
    for (TField* field : fields_)
        if (strcasecmp(field->FieldName().c_str(), name.c_str()) == 0) return field;
    return nullptr;
}

// ---- TDataSet ----

TDataSet::TDataSet() = default;

// `cells` points into the block that `own` keeps alive, so the record needs no arena. Callers
// replacing a row pass its old id, which keeps bookmarks to it working.
TDataSet::Record TDataSet::OwnRecord(const Row& values, std::int64_t origin, TBookmark id) {
    Record record;
    record.own = qlk::data::PackOwned(values);
    record.cells = record.own.get();
    record.origin = origin;
    record.id = id;
    return record;
}
TDataSet::~TDataSet() {
    // Notify is silent while controls are disabled, and listeners must hear of the destruction
    // even then.
    controlsDisabled_ = 0;
    Notify(DataChange::Destroyed);
}

void TDataSet::CheckActive() const {
    if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::Open() {
    if (Active()) return;
    Fire(BeforeOpen);
    std::vector<TFieldDef> defs;
    std::vector<Record> rows;
    Arenas arenas;
    // Loads into locals, so a failing load leaves the dataset closed with its previous members
    // untouched.
    LoadRows(defs, rows, arenas);
    for (auto& record : rows)
        if (!record.id) record.id = NextRecordId();
    fields_.fields_.clear();
    for (size_t i = 0; i < defs.size(); ++i) {
        // A field object with the same exact name that is not bound yet (index -1) is used again,
        // so TField pointers held across Close and Open stay good. With two columns of one name,
        // the second cannot take the object the first has just bound.
        TField* field = nullptr;
        for (auto& owned : ownedFields_)
            if (owned->name_ == defs[i].name && owned->index_ == -1) field = owned.get();
        if (!field) field = ownedFields_.emplace_back(std::make_unique<TField>()).get();
        field->dataset_ = this;
        field->name_ = defs[i].name;
        field->type_ = defs[i].type;
        field->origin_ = defs[i].origin;
        field->index_ = static_cast<int>(i);
        fields_.fields_.push_back(field);
    }
    rows_ = std::move(rows);
    // The records may point into these arenas, so both have to be held together.
    arenas_ = std::move(arenas);
    state_ = dsBrowse;
    // Needs the fields bound above, since filter and sort names are looked up through them.
    RebuildView(0);
    Notify(DataChange::Reset);
    Fire(AfterOpen);
    Fire(AfterScroll);
}

void TDataSet::Close() {
    if (!Active()) return;
    Fire(BeforeClose);
    state_ = dsInactive;
    rows_.clear();
    arenas_.clear();
    view_.clear();
    buffer_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    for (auto& owned : ownedFields_) owned->index_ = -1;  // fields of a closed dataset read null
    Notify(DataChange::Reset);
    Fire(AfterClose);
}

// A valid drawRow_ other than the cursor's row is read from its stored record, so an edit in
// progress does not show up in other rows. Otherwise the edit buffer comes before the stored
// record. A text in the result points into the row or buffer and must not outlive a change to it.
Cell TDataSet::CurrentCell(int fieldIndex) const {
    if (fieldIndex < 0) return {};
    if (drawRow_ >= 0 && drawRow_ < static_cast<int>(view_.size()) && drawRow_ != pos_)
        return rows_[view_[drawRow_]].Cell(fieldIndex);
    if (state_ == dsEdit || state_ == dsInsert) return Cell::Of(buffer_[fieldIndex]);
    if (pos_ < 0 || pos_ >= static_cast<int>(view_.size())) return {};
    return rows_[view_[pos_]].Cell(fieldIndex);
}

Variant TDataSet::RowValue(int row, int fieldIndex) const {
    if (row < 0 || row >= static_cast<int>(view_.size()) || fieldIndex < 0 || fieldIndex >= FieldCount()) return {};
    // Only dsEdit reads the buffer: a record being inserted has no row in view_ yet, so the row at
    // pos_ is still an ordinary stored one.
    if (row == pos_ && state_ == dsEdit) return buffer_[fieldIndex];
    return rows_[view_[row]].Cell(fieldIndex).ToVariant();
}

void TDataSet::SetBufferValue(int fieldIndex, Variant value) {
    // This check also protects the index below: buffer_ has one value per field only in these two
    // states, and the fields of a closed dataset have index -1.
    if (state_ != dsEdit && state_ != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
    buffer_[fieldIndex] = std::move(value);
    // CheckBrowseMode goes by this flag to choose between posting and cancelling.
    modified_ = true;
    Notify(DataChange::RecordChanged);
}

int TDataSet::CurrentIndex() const { return pos_ >= 0 && pos_ < static_cast<int>(view_.size()) ? view_[pos_] : -1; }

void TDataSet::MoveTo(int position) {
    // Cleared even when the position stays the same, so callers that need bof_ or eof_ set them
    // after this call.
    bof_ = eof_ = false;
    if (position == pos_) return;
    Fire(BeforeScroll);
    pos_ = position;
    Notify(DataChange::Scrolled);
    Fire(AfterScroll);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    if (view_.empty()) return;
    MoveTo(0);
    bof_ = true;
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    if (view_.empty()) return;
    MoveTo(static_cast<int>(view_.size()) - 1);
    eof_ = true;
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    // Comes before the positions are worked out, because posting a pending insert changes both
    // view_ and pos_.
    CheckBrowseMode();
    if (view_.empty() || distance == 0) return 0;
    int last = static_cast<int>(view_.size()) - 1;
    int target = std::clamp(pos_ + distance, 0, last);
    // Going past an end sets its flag, reaching it does not. With 10 rows and pos_ 7, moving by 2
    // lands on 9 with eof_ false; moving by 5 also lands on 9 and returns 2, but sets eof_. All of
    // this is taken before MoveTo changes pos_.
    bool hitStart = pos_ + distance<0, hitEnd = pos_ + distance> last;
    int moved = target - pos_;
    MoveTo(target);
    bof_ = hitStart;
    eof_ = hitEnd;
    return moved;
}

// Counts from 1, and gives 0 for an empty dataset. A record being inserted reports the place it
// will take: its insert position, or one past the last record when appended.
int TDataSet::RecNo() const {
    if (state_ == dsInsert) return insertAt_ >= 0 ? insertAt_ + 1 : RecordCount() + 1;
    return pos_ + 1;
}

void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    if (recNo < 1 || recNo > RecordCount()) return;
    CheckBrowseMode();
    MoveTo(recNo - 1);
}

TField* TDataSet::FieldByName(const std::string& name) const {
    TField* field = FindField(name);
    if (!field) throw EDatabaseError("Field '" + name + "' not found");
    return field;
}

std::vector<std::string> TDataSet::FieldNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < fields_.Count(); ++i) names.push_back(fields_[i]->FieldName());
    return names;
}

void TDataSet::SetState(TDataSetState state) {
    state_ = state;
    Notify(DataChange::StateChanged);
}

// Copies the row into the buffer, leaving the stored one untouched until Post. An empty dataset
// starts a new record instead.
void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (view_.empty()) return Append();
    Fire(BeforeEdit);
    buffer_ = qlk::data::Unpack(rows_[view_[pos_]].cells, FieldCount());
    modified_ = false;
    SetState(dsEdit);
    Fire(AfterEdit);
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    Fire(BeforeInsert);
    buffer_.assign(fields_.Count(), Variant());
    insertAt_ = -1;
    modified_ = false;
    SetState(dsInsert);
    // Runs in the insert state so that handlers can fill in defaults. Those go through
    // SetBufferValue and set modified_, so a record with defaults is posted, not dropped, when the
    // cursor moves on.
    Fire(OnNewRecord);
    Fire(AfterInsert);
}

void TDataSet::Insert() {
    CheckActive();
    CheckBrowseMode();
    // Taken after CheckBrowseMode, which may move the cursor, and stored after Append, which
    // resets insertAt_ to -1.
    int at = view_.empty() ? -1 : pos_;
    Append();
    insertAt_ = at;
}

// The view is not rebuilt here: an edited row keeps its place even when it no longer fits the
// filter or sort order, until the next RebuildView.
void TDataSet::Post() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    Fire(BeforePost);
    if (state_ == dsEdit) {
        int index = view_[pos_];
        Record posted = OwnRecord(buffer_, rows_[index].origin, rows_[index].id);
        // Runs before the old record is replaced, so when it throws the row, the buffer and the
        // edit state are all still there to correct or cancel.
        StoreRow(&rows_[index], posted);
        rows_[index] = std::move(posted);
    } else {
        Record posted = OwnRecord(buffer_, 0, NextRecordId());
        StoreRow(nullptr, posted);
        if (insertAt_ >= 0 && insertAt_ < static_cast<int>(view_.size())) {
            // The new record goes in front of the row shown at insertAt_, and view indexes from
            // there on shift up. With view_ {0,2,3} and insertAt_ 1, index is 2: the entries
            // become {0,3,4}, then {0,2,3,4}.
            int index = view_[insertAt_];
            rows_.insert(rows_.begin() + index, std::move(posted));
            for (int& v : view_)
                if (v >= index) ++v;
            view_.insert(view_.begin() + insertAt_, index);
            pos_ = insertAt_;
        } else {
            rows_.push_back(std::move(posted));
            view_.push_back(static_cast<int>(rows_.size()) - 1);
            pos_ = static_cast<int>(view_.size()) - 1;
        }
        bof_ = eof_ = false;
    }
    // Read before the state changes. An insert shifts rows and needs a Reset; an edit alters just
    // the one record.
    bool inserted = state_ == dsInsert;
    buffer_.clear();
    modified_ = false;
    insertAt_ = -1;
    state_ = dsBrowse;
    Notify(inserted ? DataChange::Reset : DataChange::RecordChanged);
    Fire(AfterPost);
}

// pos_ is not moved by Append or Insert, so dropping a new record shows the row the cursor was on
// before.
void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    buffer_.clear();
    modified_ = false;
    insertAt_ = -1;
    SetState(dsBrowse);
    Notify(DataChange::Reset);
    Fire(AfterCancel);
}

// Leaves edit or insert mode, keeping the record only if a value was set. When Post throws, the
// caller stops before it has moved anything.
void TDataSet::CheckBrowseMode() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (modified_)
        Post();
    else
        Cancel();
}

// Brings the current row up to values already stored elsewhere, so it goes round StoreRow and the
// edit buffer. The values are gathered in a copy, and an unknown field or a failed conversion
// leaves the row as it was.
void TDataSet::TakeStoredValues(const std::vector<std::pair<std::string, Variant>>& values) {
    CheckActive();
    CheckBrowseMode();
    const int index = CurrentIndex();
    if (index < 0) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    Row row = qlk::data::Unpack(rows_[index].cells, FieldCount());
    for (const auto& [name, value] : values) {
        const TField* field = FieldByName(name);
        row[field->Index()] = TField::Convert(field->DataType(), value, name);
    }
    rows_[index] = OwnRecord(row, rows_[index].origin, rows_[index].id);
    StoredValuesTaken(rows_[index]);
    Notify(DataChange::RecordChanged);
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) return Cancel();
    if (view_.empty()) throw EDatabaseError("Cannot perform this operation on an empty dataset");
    if (state_ == dsEdit) Cancel();
    Fire(BeforeDelete);
    int index = view_[pos_];
    // Before the erase, so a refused removal leaves the row in place.
    RemoveRow(rows_[index]);
    rows_.erase(rows_.begin() + index);
    view_.erase(view_.begin() + pos_);
    // Rows behind the erased one moved down. With view_ {3,0,2} and pos_ 1, row 0 goes: {3,2}
    // becomes {2,1}, and pos_ 1 now shows the row that followed. After the last row pos_ steps
    // back, to -1 when none is left.
    for (int& v : view_)
        if (v > index) --v;
    if (pos_ >= static_cast<int>(view_.size())) pos_ = static_cast<int>(view_.size()) - 1;
    bof_ = eof_ = view_.empty();
    Notify(DataChange::Reset);
    Fire(AfterDelete);
    Fire(AfterScroll);
}

std::vector<int> TDataSet::FieldIndexes(const std::string& names) const {
    std::vector<int> indexes;
    for (const auto& name : SplitFieldNames(names)) indexes.push_back(FieldByName(name)->Index());
    return indexes;
}

// Every field must match its value, and `values` must be as long as `fields`, which FindRow
// checks.
bool TDataSet::Matches(const Record& record, const std::vector<int>& fields, const std::vector<Variant>& values,
                       TLocateOptions options) const {
    bool ignoreCase = options & loCaseInsensitive;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Cell have = record.Cell(fields[i]);
        const Variant& want = values[i];
        // A partial key is matched as a prefix of the cell's text, so 12 given as text finds the
        // integer 123. It applies to each text value, not just the last; null never matches, even
        // for an empty prefix.
        if (options & loPartialKey && want.IsText()) {
            std::string text = have.ToString();
            const std::string& prefix = want.Text();
            if (have.IsNull() || text.size() < prefix.size()) return false;
            bool same = ignoreCase ? strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0
                                   : text.compare(0, prefix.size(), prefix) == 0;
            if (!same) return false;
        } else if (qlk::data::CompareCells(have, Cell::Of(want), ignoreCase) != 0) {
            return false;
        }
    }
    return true;
}

// Returns a position in view_, the first match in display order, or -1. Rows hidden by the filter
// are not found, and the stored values are compared, not a pending edit.
int TDataSet::FindRow(const std::string& fields, const std::vector<Variant>& values, TLocateOptions options) const {
    CheckActive();
    std::vector<int> indexes = FieldIndexes(fields);
    if (indexes.size() != values.size()) throw EDatabaseError("Locate needs one value per field: " + fields);
    for (size_t position = 0; position < view_.size(); ++position)
        if (Matches(rows_[view_[position]], indexes, values, options)) return static_cast<int>(position);
    return -1;
}

bool TDataSet::Locate(const std::string& fields, const Variant& value, TLocateOptions options) {
    return Locate(fields, std::vector<Variant>{value}, options);
}

bool TDataSet::Locate(const std::string& fields, const std::vector<Variant>& values, TLocateOptions options) {
    // Before the search, since posting or cancelling could make the found position stale.
    CheckBrowseMode();
    int position = FindRow(fields, values, options);
    if (position < 0) return false;
    MoveTo(position);
    return true;
}

// Moves nothing and leaves a pending edit open. Null when no row matches; the result field's name
// is looked up only after a match.
Variant TDataSet::Lookup(const std::string& fields, const std::vector<Variant>& values,
                         const std::string& resultField) {
    int position = FindRow(fields, values, 0);
    return position < 0 ? Variant() : RowValue(position, FieldByName(resultField)->Index());
}

// Makes view_ anew from rows_: filter first, then sort, then the cursor. `keep` is the id of the
// record to stay on; with 0, or when that record is filtered out, the cursor goes to the first
// row.
void TDataSet::RebuildView(TBookmark keep) {
    view_.clear();
    view_.reserve(rows_.size());
    if (filtered_ && !Trim(filter_).empty()) {
        auto groups = ParseFilter(filter_);
        std::vector<std::vector<int>> fieldOf(groups.size());
        // Names are resolved once here, so an unknown field raises before any row is tested and
        // the row loop works with indexes.
        for (size_t g = 0; g < groups.size(); ++g)
            for (auto& c : groups[g]) fieldOf[g].push_back(FieldByName(c.field)->Index());
        for (size_t r = 0; r < rows_.size(); ++r) {
            const Record& row = rows_[r];
            bool shown = std::any_of(groups.begin(), groups.end(), [&](const std::vector<Condition>& group) {
                // any_of passes the group itself by reference, so its distance from the start is
                // its index, matching fieldOf.
                size_t g = &group - groups.data();
                for (size_t c = 0; c < group.size(); ++c) {
                    const Cell have = row.Cell(fieldOf[g][c]);
                    if (!Holds(group[c].op, qlk::data::CompareCells(have, Cell::Of(group[c].literal)))) return false;
                }
                return true;
            });
            if (shown) view_.push_back(static_cast<int>(r));
        }
    } else {
        for (size_t r = 0; r < rows_.size(); ++r) view_.push_back(static_cast<int>(r));
    }
    std::vector<std::pair<int, bool>> keys;  // field, descending
    for (const auto& part : SplitNames(sortOrder_, ",;")) {
        auto words = SplitNames(part, " ");
        bool descending = words.size() > 1 && LowerCase(words.back()) == "desc";
        // The last word is cut off only when it is a direction, so names may contain blanks:
        // "order date desc" sorts by "order date" descending, and "order date" is a name as a
        // whole.
        std::string name = words.size() > 1 && (descending || LowerCase(words.back()) == "asc")
                               ? Trim(part.substr(0, part.rfind(' ')))
                               : part;
        keys.emplace_back(FieldByName(name)->Index(), descending);
    }
    if (!keys.empty()) {
        // Stable, so rows equal in all keys keep their loaded order. Equal rows must give false in
        // either direction, which is why descending flips the test on c and does not negate the
        // result.
        std::stable_sort(view_.begin(), view_.end(), [&](int a, int b) {
            for (auto [field, descending] : keys) {
                int c = qlk::data::CompareCells(rows_[a].Cell(field), rows_[b].Cell(field));
                if (c != 0) return descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    pos_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    if (keep) {
        for (size_t p = 0; p < view_.size(); ++p)
            if (rows_[view_[p]].id == keep) {
                pos_ = static_cast<int>(p);
                bof_ = eof_ = false;
            }
    }
}

// While filtering is off the text is only remembered, and is parsed once SetFiltered turns it on.
// A new view starts at its first row.
void TDataSet::SetFilter(const std::string& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    if (!Active() || !filtered_) return;
    CheckBrowseMode();
    RebuildView(0);
    Notify(DataChange::Reset);
    Fire(AfterScroll);
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered == filtered_) return;
    filtered_ = filtered;
    if (!Active()) return;
    CheckBrowseMode();
    RebuildView(0);
    Notify(DataChange::Reset);
    Fire(AfterScroll);
}

void TDataSet::SetSortOrder(const std::string& order) {
    sortOrder_ = order;
    if (!Active()) return;
    CheckBrowseMode();
    // The bookmark is taken after any pending edit is settled and keeps the cursor on its record.
    // An unchanged order is not skipped, so setting it again sorts rows posted since.
    RebuildView(GetBookmark());
    Notify(DataChange::Reset);
}

// 0 when there is no current row. The id belongs to the record, not its position, so it outlasts
// sorting, filtering and posted edits.
TBookmark TDataSet::GetBookmark() const {
    int index = CurrentIndex();
    return index < 0 ? 0 : rows_[index].id;
}

bool TDataSet::BookmarkValid(TBookmark bookmark) const {
    return bookmark && std::any_of(view_.begin(), view_.end(), [&](int r) { return rows_[r].id == bookmark; });
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
    CheckActive();
    CheckBrowseMode();
    for (size_t p = 0; p < view_.size(); ++p)
        if (rows_[view_[p]].id == bookmark) return MoveTo(static_cast<int>(p));
    throw EDatabaseError("Record not found");
}

void TDataSet::EnableControls() {
    // Calls nest: only the one that brings the count to 0 notifies, and that single Reset stands
    // in for the changes kept quiet meanwhile.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0) Notify(DataChange::Reset);
}

int TDataSet::AddListener(Listener listener) {
    listeners_.emplace_back(++lastListener_, std::move(listener));
    return lastListener_;
}

void TDataSet::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void TDataSet::Notify(DataChange change) {
    if (controlsDisabled_ > 0) return;
    // Works on a copy because a listener may add or remove listeners while being called. One
    // removed during the round is still called in it.
    auto listeners = listeners_;
    for (auto& [id, listener] : listeners) listener(change);
}
