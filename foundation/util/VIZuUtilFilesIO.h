// File system and small byte-level jobs: the program's folder, path joining,
// listing files by mask, writing 8-bit text files and logs, the in-memory INI
// object and its loader, output file names, functions of dynamic libraries,
// the version resource of an executable, decompression, error codes in
// hexadecimal and the key-based byte scrambling.
//
// Paths use "/" as folder delimiter; a folder path handed on by these
// functions ends with "/". 8-bit texts (AnsiString) are written byte for
// byte, without a byte-order mark.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

constexpr char kDelimitadorPasta = '/';

// A file that could not be created, opened or written.
class EErroDeArquivo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compressed data that could not be recognised or inflated.
class EErroDescompactacao : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Paths and file names ------------------------------------------------------------

// The folder of the running executable, ending in "/".
std::string PastaDoAplicativo();
// The trimmed path with "/" appended when it is not empty and does not end
// with one; "" for an empty or blank path.
std::string CaminhoComBarra(std::string_view caminho);
// Splits a file name: folder (through CaminhoComBarra; empty when there is
// none), name without extension, extension with its dot (empty when none).
// Any out pointer may be null.
void DividirNomeArquivo(std::string_view nomeArquivo, std::string* pasta, std::string* nome,
                        std::string* extensao);
// The given name (or, when blank, the default name) completed with the
// default folder when it has none and the default extension (given with its
// dot) when it has none.
std::string MontarNomeArquivo(std::string_view pastaPadrao, std::string_view nomePadrao,
                              std::string_view nomeInformado, std::string_view extensaoPadrao);

// Sort orders of ListarArquivos.
constexpr int kOrdemCrescente = 1;
constexpr int kOrdemDecrescente = 2;
constexpr int kOrdenarNao = 0;
constexpr int kOrdenarPorData = 1;
constexpr int kOrdenarPorNome = 2;

// Fills the list (cleared first) with the entries matching the mask ("*" and
// "?" in the name part; case-insensitive), folders included, names with ".."
// skipped. With `comPasta` each entry carries the mask's folder. Sort kind 0
// keeps the directory order; 1 sorts by last-write time, any other value by
// name (ASCII case-insensitive); order 2 is descending.
void ListarArquivos(std::string_view mascara, ListaDeTextos& lista, bool comPasta = false,
                    int ordem = kOrdemCrescente, int tipoOrdenacao = kOrdenarNao);
// True when some entry matches the mask (names with ".." do not count).
bool ExisteArquivoNaMascara(std::string_view mascara);

// ---- Files ----------------------------------------------------------------------------------

enum class TModoGravacao { Substituir, Anexar };
enum class TQuebraDeLinha { Sem, CRLF };
enum class TCriarPasta { Nao, Sim };

// Writes the bytes to the file: appended to an existing file, or the file
// created anew (replaced), followed by CR LF when asked; the missing folder
// is created when asked. An empty file name does nothing; appending an empty
// text to an existing file leaves it untouched. Throws EErroDeArquivo.
void GravarTextoNoArquivo(std::string_view nomeArquivo, std::string_view texto, TModoGravacao modo,
                          TQuebraDeLinha quebra = TQuebraDeLinha::Sem,
                          TCriarPasta criarPasta = TCriarPasta::Nao);
// Replaces the file's content with the bytes (an empty text leaves an empty
// file). Throws EErroDeArquivo.
void GravarArquivoTexto(std::string_view nomeArquivo, std::string_view texto,
                        TCriarPasta criarPasta = TCriarPasta::Nao);
// Appends the text and CR LF to the file (with `traduzirControles`, control
// bytes written readably first). Never throws: a log line may be lost.
void AnexarAoLog(std::string_view nomeArquivo, std::string_view texto, bool traduzirControles = false);
// Each byte in readable form: "[NUL]", "[STX]", "[CR]", "[LF]"..., printable
// ASCII as itself, any other byte as "[" + decimal value + "]".
std::string TraduzirCaracteresDeControle(std::string_view texto);
// The file version of a Windows executable's version resource ("1.2.0.15");
// "" when the file has none or cannot be read.
std::string VersaoDoArquivo(std::string_view nomeArquivo);

// ---- INI ----------------------------------------------------------------------------------------

// In-memory INI: sections and keys keep their order; names compare ASCII
// case-insensitively; lines are trimmed and ";" comments dropped on load.
class TMemIniFile {
 public:
  void Clear();
  // Replaces the whole content with the INI lines.
  void SetStrings(const ListaDeTextos& linhas);
  ListaDeTextos GetStrings() const;

  bool SectionExists(std::string_view secao) const;
  bool ValueExists(std::string_view secao, std::string_view chave) const;
  ListaDeTextos ReadSections() const;
  ListaDeTextos ReadSection(std::string_view secao) const;        // key names
  ListaDeTextos ReadSectionValues(std::string_view secao) const;  // "key=value" lines

  std::string ReadString(std::string_view secao, std::string_view chave, std::string_view padrao) const;
  // Decimal, or hexadecimal with "$" or "0x"; the default when not a number.
  std::int64_t ReadInteger(std::string_view secao, std::string_view chave, std::int64_t padrao) const;
  // "." or "," as decimal point, whatever the locale.
  double ReadFloat(std::string_view secao, std::string_view chave, double padrao) const;
  // A number (not 0 is true) or "true"/"false".
  bool ReadBool(std::string_view secao, std::string_view chave, bool padrao) const;

  void WriteString(std::string_view secao, std::string_view chave, std::string_view valor);
  void WriteInteger(std::string_view secao, std::string_view chave, std::int64_t valor);
  void WriteFloat(std::string_view secao, std::string_view chave, double valor);  // "." decimal
  void WriteBool(std::string_view secao, std::string_view chave, bool valor);     // "1" / "0"
  void EraseSection(std::string_view secao);
  void DeleteKey(std::string_view secao, std::string_view chave);

 private:
  struct Linha {
    std::string nome;   // key name, or the whole line when it has no "="
    std::string valor;
    bool chaveValor = true;
  };
  struct Secao {
    std::string nome;
    std::vector<Linha> linhas;
  };
  const Secao* Achar(std::string_view secao) const;
  Secao* Achar(std::string_view secao);
  const Linha* AcharChave(std::string_view secao, std::string_view chave) const;

  std::vector<Secao> secoes_;
};

// Loads INI text itself (when it contains "[", "]" and "="; "\xHH" escapes
// decoded) or the file of that name into the object, replacing its content.
// Throws std::runtime_error "String INI informada não é válida." or
// "Arquivo: <name> não encontrado."; the object is unchanged then.
void CarregarIniDeArquivoOuTexto(std::string_view arquivoOuTexto, TMemIniFile& ini);
// The lines CarregarIniDeArquivoOuTexto hands to the object, with the same
// failures.
ListaDeTextos LinhasIniDeArquivoOuTexto(std::string_view arquivoOuTexto);
// Contains "[", "]" and "=".
bool EhTextoIni(std::string_view texto);
// Contains "<" and ">".
bool PareceXml(std::string_view texto);
// Not empty, not XML-like, not INI text, at most 254 characters.
bool PodeSerNomeDeArquivo(std::string_view texto);

// ---- Libraries, errors, bytes --------------------------------------------------------------

// Loads the library (it stays loaded) and looks the function up; true only
// when both succeed. `endereco` is null on failure.
bool LocalizarFuncaoEmBiblioteca(std::string_view biblioteca, std::string_view funcao, void*& endereco);
// Unloads a loaded library once; true when it was not loaded or the name is
// empty.
bool DescarregarBiblioteca(std::string_view biblioteca);
// The code as 8 upper-case hexadecimal digits of an unsigned 32-bit number;
// 0 means the calling thread's last system error (errno).
std::string CodigoErroHexa(std::int64_t codigo = 0);
// Most bytes decompression gives by default: far above any document or
// table the system reads, far below what a crafted input could ask for.
constexpr std::size_t kTamanhoMaximoDescompactado = std::size_t{256} << 20;
// The decompressed bytes of gzip or zlib data, or the first entry of a zip
// archive. Throws EErroDescompactacao, also when the content would pass
// `tamanhoMaximo` bytes (nothing more is inflated then).
AnsiString DescompactarTexto(std::string_view dados, std::size_t tamanhoMaximo = kTamanhoMaximoDescompactado);
// DescompactarTexto of the whole stream, read from its start.
AnsiString DescompactarStream(std::istream& stream, std::size_t tamanhoMaximo = kTamanhoMaximoDescompactado);
// Symmetric byte scrambling with a repeating key: a byte that differs from
// its key byte is XOR-ed with it, an equal one passes unchanged. Not
// encryption: it protects nothing.
AnsiString EmbaralharComChave(std::string_view texto, std::string_view chave);

}  // namespace vizu
