"""A deliberately plain, slow model of a conversion run, written apart from
the C++ engine so the two can be compared on random inputs.

It models what the converter writes for a log file and a set of settings:
the exact output bytes and the I/O error message, if any, that ends the run.
"""

from dataclasses import dataclass, field
from decimal import Decimal, ROUND_HALF_EVEN, getcontext

MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
COLUMNS = ["date", "time", "seconds", "pos", "temp", "shocks", "lum", "trans"]
EOF_MESSAGE = "Lesen nach Dateiende (EOF)"

getcontext().prec = 60


@dataclass
class Settings:
    columns: set = field(default_factory=lambda: set(COLUMNS))
    correct_lum: bool = True
    temp16: bool = False
    reduce: int = 1
    max_shocks: int = 1023
    transport_delay: int = 60
    transport_threshold: int = 1
    transport_max: int = 255
    stretch_lum: int = 1
    stretch_temp: int = 1
    day: int = 1
    month: int = 1
    hour: int = 0
    minute: int = 0
    second: int = 0
    separator: str = ","


def two_digits(n):
    text = str(n)
    return "0" + text if len(text) < 2 else text


def binary_digits(n):
    text = bin(n)[2:]
    while len(text) < 6:
        text = "0" + text
    return text


def temperature_text(raw, s):
    product = raw * s.stretch_temp
    if not s.temp16:
        text = str(product)  # never cut into its integer digits
    else:
        # product / 128 rounded half up to hundredths, by exact fractions.
        hundredths = Decimal(product * 100) / Decimal(128)
        hundredths = int(hundredths.to_integral_value(rounding="ROUND_HALF_UP"))
        whole, frac = divmod(hundredths, 100)
        text = "%d.%02d" % (whole, frac)
        if len(str(whole)) >= 6:
            text = str(whole)
        else:
            text = text[:6]
    return text.replace(".", s.separator)


def luminance_value(lum, s):
    if not s.correct_lum:
        return lum * s.stretch_lum
    value = Decimal(lum).sqrt() * Decimal(s.stretch_lum * lum) * Decimal("0.0625")
    return int(value.quantize(Decimal(1), rounding=ROUND_HALF_EVEN))


def header(s):
    c = s.columns
    line = ""
    if "date" in c or "time" in c:
        if "date" in c:
            line += "Datum"
        if "date" in c and "time" in c:
            line += "/"
        if "time" in c:
            line += "Zeit"
        line += "\t"
    for name, text in (("pos", "Lage"), ("temp", "Temp"), ("shocks", "Shock"),
                       ("lum", "Lum"), ("trans", "Trans")):
        if name in c:
            line += text + "\t"
    return line


class _Eof(Exception):
    pass


def convert(data: bytes, s: Settings):
    """Returns (output bytes, error message or None)."""
    size = 5 if s.temp16 else 4
    position = 0

    def read():
        nonlocal position
        if position + size > len(data):
            raise _Eof()
        record = data[position:position + size]
        position += size
        return record

    def shock_of(record):
        return (record[0] >> 6) * 256 + record[1]

    lines = [header(s)]
    time_of_day = s.hour * 3600 + s.minute * 60 + s.second
    day, month = s.day, s.month
    countdown = 0
    c = s.columns
    error = None
    try:
        while True:
            record = read()
            if record[0] == 255 and record[1] == 255 and record[2] == 255 and record[-1] == 255:
                break
            for _ in range(s.reduce - 1):
                if shock_of(read()) >= s.transport_threshold:
                    countdown = s.transport_delay
            shock = shock_of(record)
            if shock >= s.transport_threshold:
                countdown = s.transport_delay
            shown = s.max_shocks if shock > s.max_shocks else shock
            temp = record[2] + (record[3] * 256 if s.temp16 else 0)
            lum = record[-1]

            row = ""
            if "date" in c:
                row += two_digits(day) + "." + two_digits(month) + "/"
            if "time" in c:
                row += two_digits(time_of_day // 3600) + ":" + two_digits(time_of_day % 3600 // 60)
            if "seconds" in c:
                row += ":" + two_digits(time_of_day % 60)
            if "date" in c or "time" in c:
                row += "\t"
            if "pos" in c:
                row += binary_digits(record[0] & 63) + "\t"
            if "temp" in c:
                row += temperature_text(temp, s) + "\t"
            if "shocks" in c:
                row += str(shown) + "\t"
            if "lum" in c:
                row += str(luminance_value(lum, s)) + "\t"
            if "trans" in c:
                row += ("0" if countdown <= 0 else str(s.transport_max)) + "\t"
            lines.append(row)

            step = s.reduce * 5
            time_of_day += step
            if time_of_day >= 86400:
                time_of_day -= 86400
                day += 1
                if day > MONTH_LENGTHS[min(max(month, 1), 12) - 1]:
                    day = 1
                    month += 1
                    if month > 12:
                        month = 1
            if countdown > 0:
                countdown -= step
            if position >= len(data):
                break
    except _Eof:
        error = EOF_MESSAGE
    return "".join(line + "\r\n" for line in lines).encode("utf-8"), error


def cli_arguments(s: Settings):
    """The tessellog-convert options that select these settings."""
    return [
        "--columns", ",".join(name for name in COLUMNS if name in s.columns) or "none",
        "--correct-lum" if s.correct_lum else "--no-correct-lum",
        *(["--16bit-temp"] if s.temp16 else []),
        "--reduce", str(s.reduce),
        "--max-shocks", str(s.max_shocks),
        "--transport-delay", str(s.transport_delay),
        "--transport-threshold", str(s.transport_threshold),
        "--transport-max", str(s.transport_max),
        "--stretch-lum", str(s.stretch_lum),
        "--stretch-temp", str(s.stretch_temp),
        "--start", "%d.%d %d:%d:%d" % (s.day, s.month, s.hour, s.minute, s.second),
        "--decimal-separator", s.separator,
        "--quiet",
    ]


def saved_settings_file(s: Settings):
    """The window's settings file (registry export form) that holds these
    settings, for tessellog-convert --saved: the only way besides the window
    to start a run with values the options refuse, such as a start at 24
    hours or more or ReduceData 0."""

    def text(value):
        return '"%s"' % str(value).replace("\\", "\\\\").replace('"', '\\"')

    def switch(on):
        return "dword:%08x" % (1 if on else 0)

    values = [
        ("TopPos", "dword:0000014e"), ("LeftPos", "dword:000001c8"),
        ("InFile", text("")), ("Outfile", text("")),
        ("StartMonth", text(s.month)), ("StartDay", text(s.day)), ("StartHour", text(s.hour)),
        ("StartMinute", text(s.minute)), ("StartSecond", text(s.second)),
        ("ReduceData", text(s.reduce)), ("MaxShocks", text(s.max_shocks)),
        ("TransportDelay", text(s.transport_delay)),
        ("TransportThreshold", text(s.transport_threshold)),
        ("TransportMax", text(s.transport_max)), ("StretchLum", text(s.stretch_lum)),
        ("StretchTemp", text(s.stretch_temp)), ("DecimalSeparator", text(s.separator)),
        ("IncludeDate", switch("date" in s.columns)), ("IncludeTime", switch("time" in s.columns)),
        ("IncludeSeconds", switch("seconds" in s.columns)),
        ("IncludePos", switch("pos" in s.columns)), ("IncludeTemp", switch("temp" in s.columns)),
        ("IncludeShocks", switch("shocks" in s.columns)),
        ("IncludeLum", switch("lum" in s.columns)), ("IncludeTrans", switch("trans" in s.columns)),
        ("CorrectLum", switch(s.correct_lum)), ("16BitTemp", switch(s.temp16)),
        ("Wide", switch(False)),
    ]
    return ("Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n"
            + "".join('"%s"=%s\n' % value for value in values)).encode("utf-8")

