#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/.

A profile-file seed is the file's bytes, then bytes that drive the
operations, then the file's length in two bytes (low, high): the target takes
the length from the end and the file from the front.
"""
import pathlib
import random

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def settings(eol):
    lines = [
        "[Last]", "Top=179", "Left=402", "Host=127.0.0.1", "Mac=0123456789AA",
        "Name=Office", "[MacList]", "0123456789AA=Office", "00E04C112233=Lab 2",
        "A1B2C3D4E5F6=", "[CheckList]", "0123456789AA=1", "00E04C112233=0",
        "A1B2C3D4E5F6=1",
    ]
    return eol.join(lines).encode() + eol.encode()


BIG5_NAME = b"\xb3\\\xa5\\"  # a trailing byte 0x5C
BIG5_VALUE = b"\xa4\xa4\xa4\xe5\xa6W\xba\xd9"

PROFILE = {
    "settings-crlf": settings("\r\n"),
    "settings-lf": settings("\n"),
    "settings-cr": settings("\r"),
    "mixed-line-ends": b"[Last]\n\rTop=1\r\r\n[MacList]\n\r0123456789AA=a\r\n[CheckList]\r0123456789AA=1",
    "nul-bytes": b"[S\x00T]\r\nk\x00=a\x00b\r\n\x00=\x00\r\n[Last]\r\nHost=127.0.0.1\x00\r\n",
    "duplicates": b"[MacList]\r\nk=1\r\nK=2\r\nj=3\r\nk=4\r\n[CheckList]\r\nk=1\r\n"
                  b"[maclist]\r\nk=5\r\nz=6\r\n[MACLIST]\r\n",
    "big5-invalid-utf8": b"[MacList]\r\n" + BIG5_NAME + b"=" + BIG5_VALUE + b"\r\n"
                         b"0123456789AA=\xff\xc0\x80\xed\xa0\x80\r\n[" + BIG5_NAME + b"]\r\n"
                         b"\xa4A=1\r\n\xa4a=2\r\n",
    "long-lines": b"[Last]\r\nName=" + b"x" * 2047 + b"\r\nHost=" + b"y" * 2048 + b"\r\nMac=\""
                  + b"z" * 2049 + b"\"\r\n" + b";" + b"c" * 600 + b"\r\n",
    "comments-odd-lines": b"k=before any section\r\n; comment\r\n[Last]\r\n;Top=1\r\nodd line\r\n"
                          b"Top=5\r\n[Half\r\nLeft=6\r\n; about Last\r\n \t\r\n\r\n[MacList]\r\n",
    "quotes-blanks": b"[Last]\r\n  Host \t= \" 127.0.0.1 \" \r\nName='x'\r\nMac=\"\"a\"\"\r\n"
                     b"Top=\"7\"\r\nLeft=' 7'\r\n",
    "empty": b"",
    "odd-headers": b"[a]b]\r\nk=1\r\n[]\r\nk=2\r\n[ ]\r\nk=3\r\n  [ x ] junk\r\nk=4\r\n[[a]\r\nk=5\r\n",
    "bracket-keys": b"[S]\r\n[a=1\r\n ;b=2\r\n=empty key\r\n \t=blank key\r\na=b=c\r\n",
    "many-keys": b"[MacList]\r\n" + b"".join(
        b"%012X=n%d\r\n" % (0x001122000000 + i, i) for i in range(200)),
    "integers": b"[Last]\r\nTop=$FF\r\nLeft=-2147483648\r\nA=0x7fffffff\r\nB=2147483648\r\n"
                b"C=X10\r\nD= 7 \r\nE=1e3\r\n",
    "header-without-eol": b"[Last]\r\nTop=1\r\n[MacList]",
    "key-without-eol": b"[CheckList]\r\n0123456789AA=1",
}

CUT = {
    "batch": b"Arvale.exe 0123456789AA /WAKEUP /EXIT",
    "quoted-program": b"\"C:\\Program Files\\Arvale\\Arvale.exe\" /exit",
    "groups": b"a 01\"2345\"6789AA 01\"23\"45\"67 89\"AA",
    "pairs": b"a \"\"\"\" \"\" b x\"\"y \"\"c",
    "lone-quote-end": b"a b \"",
    "lone-quote-open": b"a \" b\tc",
    "control-bytes": b"a\x01x\x1fy\x0dz\x20w\x7fv\x21u",
    "nul": b"a b\x00c d",
    "big5": b"a \xb3\x5c\xa4\x40 \"\xa6\x57 \xba\xd9\" \xa4\" \xa4 x",
    "utf8": "a 名稱 \"機 器\" ＡＢ".encode(),
    "empty": b"",
    "only-separators-quotes": b" \t\"\" \"",
    "backslashes": b"a \"x\\\" y \\\\\"z\"",
    "many": b" ".join(b"%012X" % (0xA1B2C3000000 + i) for i in range(120)),
}


def main():
    rng = random.Random(20240611)
    for name, text in sorted(PROFILE.items()):
        ops = bytes(rng.randrange(256) for _ in range(96))
        tail = bytes([len(text) & 0xFF, len(text) >> 8])
        (ROOT / "profilefile" / name).write_bytes(text + ops + tail)
    # No file at all: length 0 and the flag byte before it 0.
    ops = bytes(rng.randrange(256) for _ in range(64))
    (ROOT / "profilefile" / "no-file").write_bytes(ops + b"\x00\x00\x00")
    for name, line in sorted(CUT.items()):
        (ROOT / "cutcommandline" / name).write_bytes(line)


if __name__ == "__main__":
    main()
