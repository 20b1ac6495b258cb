// DBT memo file: dBASE III's (512-byte blocks, block 0 the header holding the next free block,
// texts ended by 0x1A 0x1A) or dBASE IV's (the block size at bytes 20-21 of the header, each text
// behind a block header FF FF 08 00 and its length, those 8 bytes included).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_format.h"
#include "dbf/file.h"

namespace dbf {

class MemoFile {
 public:
  static constexpr uint32_t kBlockSize = dbflayout::kMemoBlockSize;

  // Writes a new, empty memo file (next free block 1).
  static void create(const std::string& path);

  // Opens an existing memo file. When shared, block allocation is serialized with the other
  // processes by a lock on byte 1,000,000,000 of the DBT.
  MemoFile(const std::string& path, bool readOnly, bool shared, bool dbase4 = false);

  const std::string& path() const { return file_.path(); }

  // The text starting at block (up to its 0x1A terminator). Throws ErrorCode::Corrupt for a
  // block outside the file.
  std::string read(uint32_t block) const;

  // Stores text, in place when it fits the blocks of the text at oldBlock (0: none), else at the
  // next free block. Returns the block now holding it, or 0 for an empty text.
  uint32_t write(uint32_t oldBlock, std::string_view text);

  // Drops every text: the next free block goes back to 1. The rest of the header is kept.
  void zap();
  void sync() { file_.sync(); }

 private:
  uint64_t blocksInFile() const;
  std::string scan(uint32_t block, size_t limit, bool& found) const;
  bool fitsInPlace(uint32_t block, size_t blocks) const;
  // dBASE IV: the length its block header gives, those 8 bytes included; throws Corrupt for a
  // block without that header or with a length the file cannot hold.
  uint32_t entryLength(uint32_t block) const;
  // Writes data (whole blocks) at the end of the file; returns its first block.
  uint32_t append(const std::vector<char>& data, size_t blocks);

  File file_;
  bool shared_;
  bool dbase4_;
  uint32_t blockSize_ = kBlockSize;
};

}  // namespace dbf
