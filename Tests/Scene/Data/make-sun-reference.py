#!/usr/bin/python3
# Writes sun-reference.csv: where the sun stands for places on every continent, both
# hemispheres, polar day and night, from 1950 to 2100, computed by an independent program:
# PyEphem (Debian package python3-ephem, LGPL-3), whose sun comes from the VSOP87 theory.
# The pressure is 0, so no refraction is added: the true topocentric place.
# Run with Debian's Python: /usr/bin/python3 make-sun-reference.py > sun-reference.csv
import math
import ephem

PLACES = [
    ("Reykjavik", 64.1466, -21.9426),
    ("Lisbon", 38.7223, -9.1393),
    ("Berlin", 52.52, 13.405),
    ("Nairobi", -1.2921, 36.8219),
    ("Cape Town", -33.9249, 18.4241),
    ("Mumbai", 19.076, 72.8777),
    ("Tokyo", 35.6762, 139.6503),
    ("Sydney", -33.8688, 151.2093),
    ("Auckland", -36.8485, 174.7633),
    ("Honolulu", 21.3069, -157.8583),
    ("Anchorage", 61.2181, -149.9003),
    ("New York", 40.7128, -74.006),
    ("Quito", -0.1807, -78.4678),
    ("Buenos Aires", -34.6037, -58.3816),
    ("Longyearbyen", 78.2232, 15.6267),
    ("McMurdo", -77.8419, 166.6863),
]
INSTANTS = [
    "1950/01/01 00:00:00",
    "1962/03/20 09:15:30",
    "1979/06/21 12:00:00",
    "1991/09/23 18:45:10",
    "2004/12/21 06:30:00",
    "2016/06/21 23:59:59",
    "2031/12/22 15:20:00",
    "2047/04/10 03:05:45",
    "2063/08/01 21:40:00",
    "2078/06/20 11:11:11",
    "2100/12/31 16:00:00",
]

print("place,latitude,longitude,utc,azimuth,elevation")
for name, lat, lon in PLACES:
    for when in INSTANTS:
        observer = ephem.Observer()
        observer.lat = str(lat)
        observer.lon = str(lon)
        observer.elevation = 0
        observer.pressure = 0
        observer.date = when
        sun = ephem.Sun(observer)
        iso = when.replace("/", "-").replace(" ", "T") + "Z"
        print(f"{name},{lat},{lon},{iso},{math.degrees(sun.az):.6f},{math.degrees(sun.alt):.6f}")
