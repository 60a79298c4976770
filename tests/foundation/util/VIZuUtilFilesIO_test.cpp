/*
 * Tests the file and I/O helpers: building paths, listing files by wildcard mask, writing text and
 * log files, reading a binary version block, an in-memory INI with its loader, dynamic library
 * lookup, error codes, decompression and key-based byte scrambling. PastaTemporaria gives each
 * test a fresh directory from mkdtemp, removes it in TearDown, and offers helpers that write and
 * read files as raw bytes. The compressed inputs are built here with zlib (Deflar) and a
 * hand-written zip encoder (Zip). This checks the decompressor against real gzip, zlib and zip
 * layouts, including data descriptors.
 */
#include "foundation/util/VIZuUtilFilesIO.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vizu {
namespace {

namespace fs = std::filesystem;

class PastaTemporaria : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string modelo = (fs::temp_directory_path() / "vizu-filesio-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in the buffer itself, so it needs the string's
    // writable data.
    ASSERT_NE(mkdtemp(modelo.data()), nullptr);
    // The trailing slash lets tests append file names directly.
    pasta_ = modelo + "/";
  }
  void TearDown() override { fs::remove_all(pasta_); }

  std::string Ler(const std::string& nome) const {
    // Binary mode keeps CR, LF and high bytes exactly as written, so the comparisons are byte for
    // byte.
    std::ifstream f(pasta_ + nome, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  void Criar(const std::string& nome, const std::string& conteudo) const {
    std::ofstream(pasta_ + nome, std::ios::binary) << conteudo;
  }
  std::string pasta_;
};

TEST(Caminhos, CaminhoComBarra) {
  // Trims spaces and adds a single slash only when one is missing; blank input stays empty rather
  // than becoming "/".
  EXPECT_EQ(CaminhoComBarra(" /tmp/x "), "/tmp/x/");
  EXPECT_EQ(CaminhoComBarra("/tmp/x/"), "/tmp/x/");
  EXPECT_EQ(CaminhoComBarra("   "), "");
  EXPECT_EQ(CaminhoComBarra(""), "");
}

TEST(Caminhos, DividirNomeArquivo) {
  struct Caso {
    const char* nome;
    const char* pasta;
    const char* base;
    const char* ext;
  };
  const Caso casos[] = {
      {"/a/b.tar.gz", "/a/", "b.tar", ".gz"},
      {"arquivo", "", "arquivo", ""},
      {"dir.d/arquivo", "dir.d/", "arquivo", ""},
      {"/x.xml", "/", "x", ".xml"},
  };
  for (const auto& c : casos) {
    std::string p, n, e;
    DividirNomeArquivo(c.nome, &p, &n, &e);
    EXPECT_EQ(p, c.pasta) << c.nome;
    EXPECT_EQ(n, c.base) << c.nome;
    EXPECT_EQ(e, c.ext) << c.nome;
  }
  std::string so;
  // A null output pointer skips that part.
  DividirNomeArquivo("/a/b.c", nullptr, &so, nullptr);
  EXPECT_EQ(so, "b");
}

TEST(Caminhos, MontarNomeArquivo) {
  // The arguments are the default folder, the default name, a given name and the extension. A
  // given name with its own folder replaces the default folder, and one that already has an
  // extension (here in another case) keeps it.
  EXPECT_EQ(MontarNomeArquivo("/saida", "danfe", "", ".pdf"), "/saida/danfe.pdf");
  EXPECT_EQ(MontarNomeArquivo("/saida", "danfe", " /outra/nota ", ".pdf"), "/outra/nota.pdf");
  EXPECT_EQ(MontarNomeArquivo("/saida/", "danfe", "nota.PDF", ".pdf"), "/saida/nota.PDF");
  EXPECT_EQ(MontarNomeArquivo("", "danfe", "", ".pdf"), "danfe.pdf");
}

TEST(Caminhos, PastaDoAplicativoIsTheTestProgramsFolder) {
  std::string p = PastaDoAplicativo();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back(), '/');
  // Holds only while the test binary is named test_foundation.
  EXPECT_TRUE(fs::exists(p + "test_foundation"));
}

TEST_F(PastaTemporaria, ListarArquivosSortsByDateOrName) {
  Criar("b.xml", "1");
  Criar("A.xml", "2");
  Criar("c.XML", "3");
  Criar("d.txt", "4");
  // A name containing ".." is left out of every listing.
  Criar("a..b.xml", "5");
  // Last-write times set explicitly: c oldest, A newest.
  auto tempo = [&](const std::string& n, std::time_t t) {
    // Sets the access time and the modification time to the same moment.
    timespec ts[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (pasta_ + n).c_str(), ts, 0), 0);
  };
  tempo("c.XML", 1600000000);
  tempo("b.xml", 1650000000);
  tempo("A.xml", 1700000000);

  // Earlier content of the list is discarded.
  ListaDeTextos l{"velho"};
  // Extension matching ignores case (c.XML matches *.xml), and so does sorting by name, which puts
  // A before b.
  ListarArquivos(pasta_ + "*.xml", l, false, kOrdemDecrescente, kOrdenarPorData);
  EXPECT_EQ(l, (ListaDeTextos{"A.xml", "b.xml", "c.XML"}));
  ListarArquivos(pasta_ + "*.xml", l, true, kOrdemCrescente, kOrdenarPorData);
  EXPECT_EQ(l, (ListaDeTextos{pasta_ + "c.XML", pasta_ + "b.xml", pasta_ + "A.xml"}));
  ListarArquivos(pasta_ + "*.xml", l, false, kOrdemCrescente, kOrdenarPorNome);
  EXPECT_EQ(l, (ListaDeTextos{"A.xml", "b.xml", "c.XML"}));
  ListarArquivos(pasta_ + "*.xml", l, false, kOrdemDecrescente, kOrdenarPorNome);
  EXPECT_EQ(l, (ListaDeTextos{"c.XML", "b.xml", "A.xml"}));

  // Without sorting the order argument changes nothing.
  ListaDeTextos semOrdem1, semOrdem2;
  ListarArquivos(pasta_ + "*", semOrdem1, false, kOrdemCrescente, kOrdenarNao);
  ListarArquivos(pasta_ + "*", semOrdem2, false, kOrdemDecrescente, kOrdenarNao);
  EXPECT_EQ(semOrdem1, semOrdem2);
  // The four entries are b.xml, A.xml, c.XML and d.txt.
  EXPECT_EQ(semOrdem1.size(), 4u);  // "a..b.xml", "." and ".." left out

  // A folder that does not exist leaves the list empty instead of throwing.
  ListarArquivos(pasta_ + "inexistente/*", l, false);
  EXPECT_TRUE(l.empty());
}

TEST_F(PastaTemporaria, ExisteArquivoNaMascara) {
  EXPECT_FALSE(ExisteArquivoNaMascara(pasta_ + "*"));  // "." and ".." do not count
  Criar("x..y", "");
  EXPECT_FALSE(ExisteArquivoNaMascara(pasta_ + "*"));
  Criar("cmd.ok", "");
  // The mask matches regardless of case.
  EXPECT_TRUE(ExisteArquivoNaMascara(pasta_ + "*.OK"));
  EXPECT_FALSE(ExisteArquivoNaMascara(pasta_ + "*.err"));
}

TEST_F(PastaTemporaria, GravarTextoNoArquivo) {
  const std::string f = pasta_ + "f.txt";
  // Bytes are written unchanged, with no encoding conversion.
  GravarTextoNoArquivo(f, std::string("abc\xE7", 4), TModoGravacao::Substituir);
  EXPECT_EQ(Ler("f.txt"), "abc\xE7");
  GravarTextoNoArquivo(f, "de", TModoGravacao::Anexar, TQuebraDeLinha::CRLF);
  EXPECT_EQ(Ler("f.txt"), "abc\xE7" "de\r\n");
  // An append of empty text writes nothing, not even the line break.
  GravarTextoNoArquivo(f, "", TModoGravacao::Anexar, TQuebraDeLinha::CRLF);
  EXPECT_EQ(Ler("f.txt"), "abc\xE7" "de\r\n");  // appending nothing leaves it
  GravarTextoNoArquivo(f, "novo", TModoGravacao::Substituir);
  EXPECT_EQ(Ler("f.txt"), "novo");
  GravarTextoNoArquivo("", "x", TModoGravacao::Substituir);  // nothing happens

  // Even an empty append creates the file.
  GravarTextoNoArquivo(pasta_ + "vazio.txt", "", TModoGravacao::Anexar);
  EXPECT_TRUE(fs::exists(pasta_ + "vazio.txt"));
  EXPECT_EQ(Ler("vazio.txt"), "");
  // Replacing with empty text still writes the line break.
  GravarTextoNoArquivo(pasta_ + "crlf.txt", "", TModoGravacao::Substituir, TQuebraDeLinha::CRLF);
  EXPECT_EQ(Ler("crlf.txt"), "\r\n");

  // Missing folders throw unless TCriarPasta::Sim asks for them to be created.
  EXPECT_THROW(GravarTextoNoArquivo(pasta_ + "sub/dir/g.txt", "x", TModoGravacao::Substituir),
               EErroDeArquivo);
  GravarTextoNoArquivo(pasta_ + "sub/dir/g.txt", "x", TModoGravacao::Substituir, TQuebraDeLinha::Sem,
                       TCriarPasta::Sim);
  EXPECT_EQ(Ler("sub/dir/g.txt"), "x");
}

TEST_F(PastaTemporaria, GravarArquivoTextoReplacesEvenWithEmptyText) {
  Criar("cmd.txt", "conteudo antigo");
  GravarArquivoTexto(pasta_ + "cmd.txt", "");
  EXPECT_EQ(Ler("cmd.txt"), "");  // no stale content behind a reported success
  GravarArquivoTexto(pasta_ + "cmd.txt", "ENT(\"x\")");
  EXPECT_EQ(Ler("cmd.txt"), "ENT(\"x\")");
  GravarArquivoTexto(pasta_ + "nova/cmd.txt", "y", TCriarPasta::Sim);
  EXPECT_EQ(Ler("nova/cmd.txt"), "y");
}

TEST_F(PastaTemporaria, AnexarAoLogTranslatesControlsAndNeverThrows) {
  const std::string log = pasta_ + "log.txt";
  // With translation on, control bytes become bracketed names and bytes above ASCII become their
  // decimal value, so 0xC8 becomes [200]. Each entry then ends with CRLF.
  AnexarAoLog(log, std::string("\x02" "A\r\n\xC8", 5), true);
  AnexarAoLog(log, "linha", false);
  EXPECT_EQ(Ler("log.txt"), "[STX]A[CR][LF][200]\r\nlinha\r\n");
  // Write failures are swallowed.
  AnexarAoLog(pasta_ + "nao/existe/log.txt", "x", false);  // lost silently
  AnexarAoLog("", "x", false);
}

TEST(TraduzirCaracteresDeControle, MapsEveryByte) {
  // Some codes have mnemonics, such as 0x11 as [WAK], while others, such as 0x04 as [4], appear as
  // decimal. Printable ASCII passes through, and 0x7F and higher become decimal.
  EXPECT_EQ(TraduzirCaracteresDeControle(std::string("\0\x01\x03\x04\x05\x06\x07\x08\t\x0b\x0c\x11\x15\x1b\x1c\x1d \x7e\x7f\xe9", 20)),
            "[NUL][SOH][ETX][4][ENQ][ACK][7][BS][TAB][11][FF][WAK][NAK][ESC][FS][GS] ~[127][233]");
}

TEST_F(PastaTemporaria, VersaoDoArquivoReadsTheFixedVersionBlock) {
  // A fixed version block: signature, structure version 1.0, file version
  // 1.2 (MS) and 0.15 (LS), little-endian.
  std::string bloco("lixo\xBD\x04\xEF\xFE\x00\x00\x01\x00\x02\x00\x01\x00\x0F\x00\x00\x00mais", 24);
  Criar("lib.dll", bloco);
  EXPECT_EQ(VersaoDoArquivo(pasta_ + "lib.dll"), "1.2.0.15");
  Criar("sem.dll", "MZ sem recurso");
  // No version block, or no file, gives an empty string.
  EXPECT_EQ(VersaoDoArquivo(pasta_ + "sem.dll"), "");
  EXPECT_EQ(VersaoDoArquivo(pasta_ + "nao-existe.dll"), "");
}

TEST(Ini, PredicatesOfTheLoader) {
  EXPECT_TRUE(EhTextoIni("[a]\nb=1"));
  // Text counts as INI when it has '=' together with brackets, in any order; "[a]" alone does not.
  EXPECT_TRUE(EhTextoIni("=]["));
  EXPECT_FALSE(EhTextoIni("[a]"));
  EXPECT_TRUE(PareceXml("<a>"));
  EXPECT_FALSE(PareceXml("a>"));
  EXPECT_TRUE(PodeSerNomeDeArquivo("/tmp/x.ini"));
  EXPECT_FALSE(PodeSerNomeDeArquivo(""));
  EXPECT_FALSE(PodeSerNomeDeArquivo("<a/>"));
  std::string acentuado;
  // Length is counted in characters, not bytes: 254 two-byte characters pass, while 255 ASCII
  // characters fail.
  for (int i = 0; i < 254; ++i) acentuado += "ç";  // 254 characters, 508 bytes
  EXPECT_TRUE(PodeSerNomeDeArquivo(acentuado));
  EXPECT_FALSE(PodeSerNomeDeArquivo(std::string(255, 'x')));
}

TEST(Ini, LoadsTextKeepingOrderAndIgnoringCase) {
  TMemIniFile ini;
  // Keys before the first section are dropped and spaces around keys and values are trimmed. The
  // \xE7 escape becomes ç, and CR, LF and CRLF all end a line. A line without '=' stays in its
  // section, and a repeated header in another case merges into the first one, keeping the first
  // spelling.
  CarregarIniDeArquivoOuTexto(
      "; comentário\r\nsolta=1\r\n[Emitente]\r\n CNPJ = 123 \r\nRazao=ACME \\xE7\r\nlinha sem igual\n"
      "[Ide]\rcUF=35\rhex=$1F\rflag=true\rvalor=1,5\r[emitente]\rIE=ISENTO\r",
      ini);
  EXPECT_EQ(ini.ReadSections(), (ListaDeTextos{"Emitente", "Ide"}));
  EXPECT_EQ(ini.ReadSection("EMITENTE"), (ListaDeTextos{"CNPJ", "Razao", "IE"}));
  EXPECT_EQ(ini.ReadString("emitente", "cnpj", ""), "123");
  EXPECT_EQ(ini.ReadString("Emitente", "Razao", ""), "ACME ç");
  EXPECT_EQ(ini.ReadString("Emitente", "solta", "x"), "x");
  EXPECT_EQ(ini.ReadInteger("ide", "CUF", 0), 35);
  // Integers accept a $ hex prefix, so $1F gives 31. "true" is not an integer, so the default
  // applies, though ReadBool accepts it. ReadFloat takes a comma as the decimal separator.
  EXPECT_EQ(ini.ReadInteger("Ide", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Ide", "flag", 7), 7);
  EXPECT_TRUE(ini.ReadBool("Ide", "flag", false));
  EXPECT_EQ(ini.ReadFloat("Ide", "valor", 0), 1.5);
  EXPECT_TRUE(ini.ValueExists("Ide", "cUF"));
  EXPECT_FALSE(ini.SectionExists("Dest"));
  EXPECT_EQ(ini.ReadSectionValues("Emitente"),
            (ListaDeTextos{"CNPJ=123", "Razao=ACME ç", "linha sem igual", "IE=ISENTO"}));

  ini.WriteString("Dest", "xNome", "Fulano");
  ini.WriteFloat("Dest", "vNF", 2.5);
  ini.WriteBool("Dest", "ok", true);
  ini.WriteInteger("ide", "cuf", 41);
  ini.DeleteKey("Emitente", "IE");
  ini.EraseSection("Ide");
  // A new section is appended at the end, with a blank line between sections. A bool is written as
  // 1, a float with a dot, and erasing Ide also drops the key just written to it.
  EXPECT_EQ(ini.GetStrings(), (ListaDeTextos{"[Emitente]", "CNPJ=123", "Razao=ACME ç", "linha sem igual", "",
                                             "[Dest]", "xNome=Fulano", "vNF=2.5", "ok=1"}));
}

TEST(Ini, ManySectionsNamedAgainMergeInFirstOrder) {
  // Each section found again by name, whatever its case: a load that stays
  // linear in the lines (a search through every earlier section per header
  // made such a text take minutes).
  std::string texto;
  const int n = 20000;
  // 40,000 headers in total, with the second round in lower case, so each name occurs twice.
  for (int volta = 0; volta < 2; ++volta)
    for (int i = 0; i < n; ++i)
      texto += (volta ? "[s" : "[S") + std::to_string(i) + "]\nk" + std::to_string(volta) + "=" + std::to_string(i) + "\n";
  TMemIniFile ini;
  CarregarIniDeArquivoOuTexto(texto, ini);
  const ListaDeTextos secoes = ini.ReadSections();
  ASSERT_EQ(secoes.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(secoes.front(), "S0");
  EXPECT_EQ(secoes.back(), "S" + std::to_string(n - 1));
  EXPECT_EQ(ini.ReadSectionValues("s777"), (ListaDeTextos{"k0=777", "k1=777"}));
}

TEST_F(PastaTemporaria, IniFromFileAndFailures) {
  TMemIniFile ini;
  CarregarIniDeArquivoOuTexto("[A]\nk=texto", ini);

  Criar("ansi.ini", "[S]\r\nnome=Jo\xE3o\r\n");
  // A loaded file replaces the previous content. Latin-1 bytes are converted to UTF-8, a UTF-8 BOM
  // is dropped, and UTF-16LE with a BOM is decoded.
  CarregarIniDeArquivoOuTexto(pasta_ + "ansi.ini", ini);
  EXPECT_EQ(ini.ReadString("S", "nome", ""), "João");
  EXPECT_FALSE(ini.SectionExists("A"));  // content replaced

  Criar("utf8bom.ini", "\xEF\xBB\xBF[S]\nnome=Jos\xC3\xA9\n");
  CarregarIniDeArquivoOuTexto(pasta_ + "utf8bom.ini", ini);
  EXPECT_EQ(ini.ReadString("S", "nome", ""), "José");

  Criar("utf16.ini", std::string("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE7\0", 16));
  CarregarIniDeArquivoOuTexto(pasta_ + "utf16.ini", ini);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "ç");

  auto mensagem = [&](const std::string& entrada) {
    try {
      CarregarIniDeArquivoOuTexto(entrada, ini);
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string("sem erro");
  };
  // XML, 255 characters and empty input are rejected as invalid text. A valid file name that does
  // not exist reports the file as not found. None of these failures touch the loaded content.
  EXPECT_EQ(mensagem("<a>x</a>"), "String INI informada não é válida.");
  EXPECT_EQ(mensagem(std::string(255, 'x')), "String INI informada não é válida.");
  EXPECT_EQ(mensagem(""), "String INI informada não é válida.");
  EXPECT_EQ(mensagem(pasta_ + "falta.ini"), "Arquivo: " + pasta_ + "falta.ini não encontrado.");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "ç");  // unchanged after the failures
}

TEST(Bibliotecas, LocateAndUnload) {
  // Starts non-null so that the failure cases prove the lookup writes nullptr.
  void* f = reinterpret_cast<void*>(1);
  ASSERT_TRUE(LocalizarFuncaoEmBiblioteca("libz.so.1", "zlibVersion", f));
  ASSERT_NE(f, nullptr);
  auto versao = reinterpret_cast<const char* (*)()>(f);
  EXPECT_STREQ(versao(), zlibVersion());
  EXPECT_FALSE(LocalizarFuncaoEmBiblioteca("libz.so.1", "naoExiste", f));
  EXPECT_EQ(f, nullptr);
  EXPECT_FALSE(LocalizarFuncaoEmBiblioteca("libnaoexiste.so", "x", f));
  EXPECT_EQ(f, nullptr);
  // Unloading succeeds for an empty name or a library that was never loaded.
  EXPECT_TRUE(DescarregarBiblioteca(""));
  EXPECT_TRUE(DescarregarBiblioteca("libnaoexiste.so"));
}

TEST(CodigoErroHexa, EightUpperCaseDigits) {
  EXPECT_EQ(CodigoErroHexa(5), "00000005");
  EXPECT_EQ(CodigoErroHexa(255), "000000FF");
  // -1 is shown as its 32-bit two's complement, and 0 falls back to errno, here ENOENT = 2.
  EXPECT_EQ(CodigoErroHexa(-1), "FFFFFFFF");
  errno = ENOENT;
  EXPECT_EQ(CodigoErroHexa(0), "00000002");
}

// ---- Decompression fixtures, built here with zlib --------------------------------------

std::string Deflar(const std::string& dados, int janela) {
  z_stream z{};
  // zlib window bits: negative gives raw deflate, 15 adds a zlib header and 15 + 16 a gzip
  // wrapper.
  EXPECT_EQ(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, janela, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // A single Z_FINISH call must fit all output, hence the bound plus slack.
  std::string saida(deflateBound(&z, dados.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  saida.resize(z.total_out);
  deflateEnd(&z);
  return saida;
}

// Appends v as two little-endian bytes, as zip headers require.
void Le16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Le32(std::string& s, unsigned long v) {
  Le16(s, static_cast<unsigned>(v & 0xFFFF));
  Le16(s, static_cast<unsigned>(v >> 16));
}

// A zip archive with the given entries (name, content); `metodo` 0 stores,
// 8 deflates; `descritor` moves sizes and CRC after the data.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entradas, unsigned metodo,
                bool descritor) {
  // Each local header and its data are written in order, while central-directory records collect
  // separately and are appended with the end record afterwards.
  std::string zip, central;
  for (const auto& [nome, conteudo] : entradas) {
    std::string dados = metodo == 8 ? Deflar(conteudo, -15) : conteudo;
    // The CRC covers the uncompressed content, whatever the method.
    unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(conteudo.data()), static_cast<uInt>(conteudo.size()));
    unsigned long deslocamento = zip.size();
    Le32(zip, 0x04034b50);
    Le16(zip, 20);
    // Flag bit 3 (value 8) announces a data descriptor, so the CRC and sizes in the local header
    // are left zero.
    Le16(zip, descritor ? 8 : 0);
    Le16(zip, metodo);
    Le16(zip, 0);
    Le16(zip, 0);
    Le32(zip, descritor ? 0 : crc);
    Le32(zip, descritor ? 0 : dados.size());
    Le32(zip, descritor ? 0 : conteudo.size());
    Le16(zip, static_cast<unsigned>(nome.size()));
    Le16(zip, 0);
    zip += nome + dados;
    if (descritor) {
      Le32(zip, 0x08074b50);
      Le32(zip, crc);
      Le32(zip, dados.size());
      Le32(zip, conteudo.size());
    }
    Le32(central, 0x02014b50);
    Le16(central, 20);
    Le16(central, 20);
    Le16(central, descritor ? 8 : 0);
    Le16(central, metodo);
    Le16(central, 0);
    Le16(central, 0);
    Le32(central, crc);
    Le32(central, dados.size());
    Le32(central, conteudo.size());
    Le16(central, static_cast<unsigned>(nome.size()));
    Le16(central, 0);
    Le16(central, 0);
    Le16(central, 0);
    Le16(central, 0);
    Le32(central, 0);
    // Offset of this entry's local header, which a reader follows from the central directory.
    Le32(central, deslocamento);
    central += nome;
  }
  unsigned long inicioCentral = zip.size();
  zip += central;
  // End-of-central-directory record: disk numbers 0, the entry count twice, then the directory
  // size, its offset and a zero-length comment.
  Le32(zip, 0x06054b50);
  Le16(zip, 0);
  Le16(zip, 0);
  Le16(zip, static_cast<unsigned>(entradas.size()));
  Le16(zip, static_cast<unsigned>(entradas.size()));
  Le32(zip, central.size());
  Le32(zip, inicioCentral);
  Le16(zip, 0);
  return zip;
}

TEST(Descompactar, RecognisesGzipZlibAndZip) {
  std::string xml = "<resNFe><chNFe>35240112345678000199550010000000011000000011</chNFe></resNFe>";
  // Six doublings give 64 copies.
  for (int i = 0; i < 6; ++i) xml += xml;  // large enough to need several output buffers
  // Leading NUL and gzip magic bytes check that the content is returned, not mistaken for a
  // container.
  std::string binario(std::string("\0\x01\xFF\x1F\x8B", 5) + xml);

  struct Caso {
    std::string nome, dados, esperado;
  };
  std::string zlibPadrao(compressBound(static_cast<uLong>(xml.size())), '\0');
  uLongf n = static_cast<uLongf>(zlibPadrao.size());
  compress2(reinterpret_cast<Bytef*>(zlibPadrao.data()), &n, reinterpret_cast<const Bytef*>(xml.data()),
            static_cast<uLong>(xml.size()), Z_DEFAULT_COMPRESSION);
  zlibPadrao.resize(n);
  const Caso casos[] = {
      {"gzip", Deflar(xml, 15 + 16), xml},
      {"gzip binário", Deflar(binario, 15 + 16), binario},
      {"gzip em dois membros", Deflar("abc", 15 + 16) + Deflar("def", 15 + 16), "abcdef"},
      {"zlib 78 9C", zlibPadrao, xml},
      {"zlib 78 DA", Deflar(xml, 15), xml},
      {"zip deflate", Zip({{"a.xml", xml}, {"b.xml", "outro"}}, 8, false), xml},
      {"zip stored", Zip({{"a.txt", "primeira"}, {"b.txt", "segunda"}}, 0, false), "primeira"},
      {"zip com descritor", Zip({{"a.txt", "com descritor"}}, 0, true), "com descritor"},
      {"zip deflate com descritor", Zip({{"a.xml", xml}}, 8, true), xml},
  };
  // compress2 at the default level writes a 78 9C header, unlike the 78 DA from
  // Z_BEST_COMPRESSION.
  ASSERT_EQ(static_cast<unsigned char>(zlibPadrao[1]), 0x9C);
  for (const auto& c : casos) {
    EXPECT_EQ(DescompactarTexto(c.dados), c.esperado) << c.nome;
    std::istringstream fluxo(c.dados);
    fluxo.seekg(3);  // the stream is read from its start
    EXPECT_EQ(DescompactarStream(fluxo), c.esperado) << c.nome;
  }
}

TEST(Descompactar, CorruptDataThrows) {
  std::string gz = Deflar("conteúdo qualquer", 15 + 16);
  std::string zip = Zip({{"a.txt", "abc"}}, 0, false);
  std::string zipCrc = zip;
  // 30 is the fixed local header size and 5 is the length of "a.txt", so this changes the first
  // content byte.
  zipCrc[30 + 5] = 'X';  // content changed, CRC kept
  const std::string casos[] = {
      "", "texto simples", gz.substr(0, gz.size() / 2), zip.substr(0, 20), zipCrc,
  };
  // Empty data, plain text, truncated gzip, truncated zip and a CRC mismatch all throw
  // EErroDescompactacao.
  for (const auto& c : casos) EXPECT_THROW(DescompactarTexto(c), EErroDescompactacao) << c.size();
}

TEST(Descompactar, ContentAboveTheCapIsRefused) {
  // A few kilobytes that inflate to 4 MB: refused once the cap is passed,
  // in every container; content up to the cap is given whole.
  const std::string grande(std::size_t{4} << 20, '\0');
  const std::size_t limite = std::size_t{1} << 20;
  const std::string casos[] = {Deflar(grande, 15 + 16), Deflar(grande, 15), Zip({{"a.xml", grande}}, 8, false),
                               Zip({{"a.xml", grande}}, 0, false), Zip({{"a.xml", grande}}, 8, true)};
  for (const auto& c : casos) {
    try {
      DescompactarTexto(c, limite);
      ADD_FAILURE() << "sem exceção, " << c.size() << " bytes";
    } catch (const EErroDescompactacao& e) {
      EXPECT_STREQ(e.what(), "Conteúdo descompactado maior que o limite de 1048576 bytes");
    }
  }
  // Output exactly at the cap is accepted.
  EXPECT_EQ(DescompactarTexto(Deflar(grande.substr(0, limite), 15 + 16), limite).size(), limite);
  EXPECT_GE(kTamanhoMaximoDescompactado, std::size_t{64} << 20);
  // The default cap admits the full 4 MB.
  EXPECT_EQ(DescompactarTexto(casos[0]).size(), grande.size());
}

TEST(EmbaralharComChave, RepeatsTheKeyAndSkipsEqualBytes) {
  EXPECT_EQ(EmbaralharComChave("", "k"), "");
  EXPECT_EQ(EmbaralharComChave("abc", ""), "abc");
  // Key bytes 1, 2, 1, 2, 1 over five text bytes; the third byte equals its
  // key byte and passes unchanged.
  std::string texto("\x10\x20\x01\x40\x50", 5);
  std::string chave("\x01\x02", 2);
  EXPECT_EQ(EmbaralharComChave(texto, chave), std::string("\x11\x22\x01\x42\x51", 5));
  std::string senha = "s3nh@ Segura";
  // Applying the same key twice gives the original back.
  EXPECT_EQ(EmbaralharComChave(EmbaralharComChave(senha, "chave"), "chave"), senha);
}

}  // namespace
}  // namespace vizu
