// A keyed table of one record type, loaded from a table text. Its map keeps the file's row order.
#pragma once

#include "tables/CSVLoader.h"
#include "tables/MTCsvParse.h"
#include "tables/OrderedMap.h"
#include "tables/TableResources.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace Varnel {

template <typename KEY, typename DATA> class TableDataList {
public:
    using Data = DATA;
    // Rows are shared by every reader and never changed after loading; whoever needs its own copies it.
    using Map = OrderedMap<KEY, std::shared_ptr<const DATA>>;

    TableDataList() = default;
    TableDataList(const TableDataList&) = delete;
    TableDataList& operator=(const TableDataList&) = delete;
    virtual ~TableDataList() = default;

    // The record with that key, or none.
    std::shared_ptr<const DATA> operator[](const KEY& key) const { return _datas->Get(key); }
    // Replaces the record of an existing key; an absent key is ignored. True when something was replaced.
    bool Set(const KEY& key, std::shared_ptr<const DATA> record) {
        return _datas->Replace(key, std::move(record));
    }

    std::size_t Count() const { return _datas->Count(); }
    std::vector<KEY> Keys() const { return _datas->Keys(); }
    std::vector<std::shared_ptr<const DATA>> Values() const { return _datas->Values(); }
    const Map& Datas() const { return *_datas; }

    // The new map, or none when the resource is missing or empty. Read errors raise TableLoadError.
    std::shared_ptr<const Map> LoadCSV(std::string_view assetPath) {
        return LoadCSV(assetPath, TableResources::Root());
    }
    std::shared_ptr<const Map> LoadCSV(std::string_view assetPath, const std::filesystem::path& root) {
        std::optional<std::string> text = TableResources::LoadText(root, assetPath);
        if (!text) return nullptr;
        return LoadParse(CSVLoader::CreateCsvText(*text), assetPath);
    }

    // The map built from an already split text; none when there is no text.
    std::shared_ptr<const Map> LoadParse(std::unique_ptr<CSVLoader> csvText, std::string_view assetPath) {
        if (!csvText) return nullptr;
        MTCsvParse<KEY, DATA> parser(std::move(csvText), std::string(assetPath));
        auto map = std::make_shared<Map>(parser.ToDictionary(0));
        // The old map is dropped, not cleared: a reader may still hold it.
        _datas = map;
        parser.Dispose();
        return map;
    }

    void Dispose() {
        for (const auto& entry : *_datas) {
            // Records are made mutable by the reader; only the map hands them out as const.
            if (entry.second) const_cast<DATA&>(*entry.second).Dispose();
        }
        _datas = std::make_shared<Map>();
    }

private:
    std::shared_ptr<Map> _datas = std::make_shared<Map>();
};

} // namespace Varnel
