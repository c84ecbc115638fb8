/* Prints the values of a registry key, one a line, as the settings file of
 * the Linux build writes them: "Name"=dword:0000014e or "Name"="text"
 * (UTF-8, with \ and " escaped), other types as "Name"=hex(T):..; and on
 * the last line the number of values. Texts are shown as stored, with or
 * without a terminating zero (Wine's reg.exe takes the last character of
 * every text for its terminator, so it shows those of the window one
 * character short).
 *
 * usage: windows_reg_dump.exe HKLM|HKCU SUBKEY; exit status 2 when the key
 * cannot be opened. Built by windows_smoke_test.sh with the cross compiler.
 */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

static void PrintUtf8(const wchar_t* text, int length) {
  char bytes[4096];
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, sizeof bytes, NULL, NULL);
  for (int i = 0; i < size; ++i) {
    if (bytes[i] == '\\' || bytes[i] == '"') putchar('\\');
    putchar(bytes[i]);
  }
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 1;
  _setmode(_fileno(stdout), _O_BINARY);
  HKEY root = wcscmp(argv[1], L"HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY key;
  if (RegOpenKeyExW(root, argv[2], 0, KEY_READ, &key) != ERROR_SUCCESS) return 2;
  DWORD count = 0;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    BYTE data[4096];
    DWORD name_length = 256, type = 0, size = sizeof data;
    if (RegEnumValueW(key, i, name, &name_length, NULL, &type, data, &size) != ERROR_SUCCESS) break;
    ++count;
    putchar('"');
    PrintUtf8(name, (int)name_length);
    printf("\"=");
    if (type == REG_DWORD && size == 4) {
      printf("dword:%08lx\n", (unsigned long)*(DWORD*)data);
    } else if (type == REG_SZ && size % 2 == 0) {
      int length = (int)(size / 2);
      if (length > 0 && ((wchar_t*)data)[length - 1] == 0) --length;
      putchar('"');
      PrintUtf8((wchar_t*)data, length);
      printf("\"\n");
    } else {
      printf("hex(%lx):", (unsigned long)type);
      for (DWORD j = 0; j < size; ++j) printf(j ? ",%02x" : "%02x", data[j]);
      putchar('\n');
    }
  }
  printf("%lu values\n", (unsigned long)count);
  RegCloseKey(key);
  return 0;
}
