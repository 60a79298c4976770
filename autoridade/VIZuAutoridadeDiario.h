// The local authority's journal: what it must not forget across a restart,
// kept as an append-only file of lines in its records folder. Each line is
// written whole and flushed to the disk (fdatasync) before the reply that
// depends on it leaves; a process killed while writing leaves at most a
// partial last line, which the next opening cuts off. Opening also writes
// the journal again, compacted, in a temporary file renamed over the old
// one, so it stays short and a half-written compaction loses nothing.
//
// The folder holds one authority at a time: the journal is locked (flock)
// while open, and a second opening, in this process or another, fails.
#pragma once

#include <string>
#include <vector>

namespace vizu::autoridade {

class TDiario {
 public:
  TDiario() = default;
  ~TDiario();
  TDiario(const TDiario&) = delete;
  TDiario& operator=(const TDiario&) = delete;

  // The file's name in the folder.
  static constexpr const char* kNomeArquivo = "estado-autoridade.jsonl";

  // Opens (creating) the journal in the folder and takes its lock; returns
  // its complete lines, in order. Raises std::runtime_error with the reason
  // when it cannot (another authority holds the folder, no permission).
  std::vector<std::string> Abrir(const std::string& pasta);
  // Replaces the whole journal by these lines: a temporary file, flushed,
  // renamed over the journal. Raises std::runtime_error when it cannot: the
  // old journal then stays as it was and open, unless the new one could not
  // be opened once in place (the journal is then closed).
  void Reescrever(const std::vector<std::string>& linhas);
  // Appends one line (it must hold no line break) and flushes it to the
  // disk. Raises std::runtime_error when it cannot.
  void Acrescentar(const std::string& linha);
  // Releases the file and its lock.
  void Fechar();
  bool Aberto() const { return fd_ >= 0; }

 private:
  std::string pasta_;
  std::string caminho_;
  int fd_ = -1;      // the journal, opened for appending
  int fdTrava_ = -1;  // the lock file
};

}  // namespace vizu::autoridade
