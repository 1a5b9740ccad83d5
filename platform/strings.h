// String lists. TStrings is what operations that fill "any list of strings" take
// (the terms box of the installer is one, a plain TStringList another).
#pragma once

#include <string>
#include <vector>

#include "platform/streams.h"

namespace kordalia {

class TStrings {
public:
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    virtual const std::string& Strings(int index) const = 0;  // raises EListError out of range
    // Replaces the entry at index; raises EListError out of range.
    virtual void Put(int index, std::string s) = 0;
    virtual void Add(std::string s) = 0;
    virtual void Clear() = 0;

    // Replaces the content with the text read from the stream's position to its end.
    // A plain list splits it into lines; other receivers may read it otherwise.
    virtual void LoadFromStream(TStream& stream);

    // Replaces the content by the lines of text (CR LF, LF or CR end a line;
    // a final line without an ending counts, a final ending adds no empty line).
    void SetText(const std::string& text);
    // The lines, each followed by CR LF.
    std::string Text() const;
    // Replaces the content by a copy of other's lines.
    void Assign(const TStrings& other);
};

class TStringList : public TStrings {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : FLines(lines) {}

    int Count() const override { return static_cast<int>(FLines.size()); }
    const std::string& Strings(int index) const override;
    void Put(int index, std::string s) override;
    void Add(std::string s) override { FLines.push_back(std::move(s)); }
    void Clear() override { FLines.clear(); }

    const std::vector<std::string>& Lines() const noexcept { return FLines; }

private:
    std::vector<std::string> FLines;
};

}  // namespace kordalia
