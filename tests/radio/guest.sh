#!/bin/sh
# Runs inside the guest, as its only job: simulated radios driven by the
# kernel's Wi-Fi stack, access points on them, and the radio tests against
# them in three rounds: with CAP_NET_ADMIN, as an ordinary user reading the
# system's own scans, and as an ordinary user with NetworkManager. Each line
# the tests print reaches the host over the serial console.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
build= src=
for a in $(cat /proc/cmdline); do
  case "$a" in
    sv.build=*) build=${a#sv.build=} ;;
    sv.src=*) src=${a#sv.src=} ;;
  esac
done
here=$src/tests/radio
run=/run/radio
# /tmp and /home stay the host's (a checkout may live there), written to the
# tmpfs layer over them; /run is the guest's own.
mount -t tmpfs run /run
mkdir -p $run/hostapd /dev/pts /dev/shm /radio-out
mount -t devpts devpts /dev/pts
mount -t tmpfs shm /dev/shm
mount -t 9p -o trans=virtio,version=9p2000.L out /radio-out 2>/dev/null || true
[ -f /radio-out/env ] && . /radio-out/env
hostname radio-guest
ip link set lo up

step() { echo "radio-guest: $(cut -d" " -f1 /proc/uptime) s: $*"; }
status=0

step "loading the Wi-Fi stack"
modprobe cfg80211 && modprobe mac80211 && modprobe ccm && modprobe gcm && modprobe cmac \
  && modprobe mac80211_hwsim radios=23 || { echo "RADIO-GUEST-FAILED: cannot load the Wi-Fi stack"; exit 1; }
for i in $(seq 1 50); do [ -e /sys/class/net/wlan22 ] && break; sleep 0.2; done
iw reg set DE
sleep 1

step "starting the access points"
# The 2.4 GHz 40 MHz network looks for neighbours once, as it starts, and
# keeps 40 MHz only when it finds none: it starts first.
hostapd -B -P $run/wide.pid -f $run/wide.log $here/ap/ht40.conf || status=1
for i in $(seq 1 100); do
  grep -q AP-ENABLED $run/wide.log && break
  sleep 0.3
done
hostapd -B -P $run/hostapd.pid -f $run/hostapd.log \
  $here/ap/open.conf $here/ap/wpa2.conf $here/ap/sae.conf $here/ap/transition.conf \
  $here/ap/enterprise.conf $here/ap/hidden.conf $here/ap/vht80.conf \
  $here/ap/wps.conf $here/ap/bssload.conf || status=1
for ap in leaving hopper; do
  hostapd -B -P $run/$ap.pid -f $run/$ap.log $here/ap/$ap.conf || status=1
done
for i in $(seq 1 100); do
  [ $(ls $run/hostapd | wc -l) -ge 12 ] && break
  sleep 0.3
done
# Canada opens 5850-5895 MHz (channels 169-177) to access points, up to
# 160 MHz on 149-177, and 6 GHz indoors; Germany, which the access points
# above name in their country elements, stops at 173. The domain is set once
# they have named theirs, and every channel in use above stays allowed.
iw reg set CA
for i in $(seq 1 50); do iw reg get | grep -q "country CA" && break; sleep 0.2; done
step "regulatory domain: $(iw reg get | grep -m1 country)"
hostapd -B -P $run/top.pid -f $run/top.log \
  $here/ap/unii4.conf $here/ap/unii4ht40.conf $here/ap/unii4vht80.conf $here/ap/vht160.conf \
  $here/ap/latin1.conf $here/ap/six.conf || status=1
for i in $(seq 1 100); do
  [ $(ls $run/hostapd | wc -l) -ge 18 ] && break
  sleep 0.3
done
[ $status = 0 ] && [ $(ls $run/hostapd | wc -l) -ge 18 ] || { cat $run/*.log; echo "RADIO-GUEST-FAILED: hostapd did not start"; exit 1; }

# Three station radios: wlan13 left down, wlan14 up, wlan15 up and joined to
# a network: the kernel lists the one that is down first.
ip link set wlan14 up
cat > $run/join.conf <<C
ctrl_interface=$run/wpa
network={
  ssid="Home WPA2"
  psk="correct-horse"
  key_mgmt=WPA-PSK
}
C
wpa_supplicant -B -i wlan15 -c $run/join.conf -P $run/join.pid -f $run/join.log
for i in $(seq 1 100); do
  iw dev wlan15 link | grep -q "^Connected" && break
  sleep 0.3
done
iw dev wlan15 link | grep -q "^Connected" || { cat $run/join.log; echo "RADIO-GUEST-FAILED: wlan15 did not join"; exit 1; }
step "wlan15 joined: $(iw dev wlan15 link | head -n2 | tr '\n\t' '  ')"


mkdir -p /run/dbus
dbus-daemon --system --fork || step "no system bus"

export QT_QPA_PLATFORM=offscreen RADIO_RUN=$run RADIO_SOURCE=$here
tests=$build/tests/test_radio
# The ordinary user may not enter the checkout (a folder only its owner
# enters, a umask of 077): it gets its own copy of all it runs and reads,
# in a folder of the guest's.
own=$run/nobody/tests
mkdir -p $run/nobody/run $own/resources $own/plugins
cp "$tests" $own/test_radio && cp -R $here/ap $own/ap && cp -R $src/resources/. $build/resources/. $own/resources/ \
  && cp -R $build/tests/plugins/. $own/plugins/ || { echo "RADIO-GUEST-FAILED: cannot copy the tests for the ordinary user"; exit 1; }
# The sanitizers' suppressions, where a file is named, likewise.
lsan=${LSAN_OPTIONS:-}
case "$lsan" in
  *suppressions=*)
    file=${lsan#*suppressions=}; file=${file%%:*}
    cp "$file" $own/lsan.supp && lsan=$(echo "$lsan" | sed "s|suppressions=[^:]*|suppressions=$own/lsan.supp|") ;;
esac
chown -R 65534:65534 $run/nobody && chmod 700 $run/nobody/run && chmod -R u+rwX,go-w $own
ordinary() { setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
  env HOME=$run/nobody XDG_RUNTIME_DIR=$run/nobody/run RADIO_SOURCE=$own SKYVANE_RESOURCES=$own/resources \
  SKYVANE_TEST_PLUGINS=$own/plugins LSAN_OPTIONS="$lsan" "$@"; }
ordinary test -x $own/test_radio && ordinary test -r $own/ap/open.conf || {
  ls -ld $run $run/nobody $own $own/test_radio $own/ap/open.conf
  echo "RADIO-GUEST-FAILED: the ordinary user (65534) cannot run $own/test_radio or read $own/ap"; exit 1; }

step "round 1: with CAP_NET_ADMIN"
"$tests" --gtest_filter='RealRadio.*' || status=1

# wlan22 joins the 6 GHz network, which the survey leaves out; only now,
# since the first round wants wlan15 as the one radio joined.
ip link set wlan22 up
cat > $run/six.conf <<C
ctrl_interface=$run/wpa6
sae_pwe=1
network={
  ssid="Six Home"
  sae_password="battery-staple"
  key_mgmt=SAE
  ieee80211w=2
}
C
wpa_supplicant -B -i wlan22 -c $run/six.conf -P $run/six-sta.pid -f $run/six-sta.log
for i in $(seq 1 100); do
  iw dev wlan22 link | grep -q "^Connected" && break
  sleep 0.3
done
iw dev wlan22 link | grep -q "^Connected" || { cat $run/six-sta.log; echo "RADIO-GUEST-FAILED: wlan22 did not join"; exit 1; }
step "wlan22 joined: $(iw dev wlan22 link | head -n3 | tr '\n\t' '  ')"
"$tests" --gtest_filter='JoinedOnSixGHz.*' || status=1

step "round 2: an ordinary user, the system's own scans"
# The system scans while it looks for a network that is not there; one
# access point is heard by them and then goes.
cat > $run/look.conf <<C
ctrl_interface=$run/wpa
autoscan=periodic:2
network={
  ssid="Not Here"
  key_mgmt=NONE
}
C
wpa_supplicant -B -t -d -i wlan14 -c $run/look.conf -P $run/look.pid -f $run/look.log
# wpa_supplicant has been seen to go quiet for the whole of a test; scans
# from another root program keep the system's results coming all the same.
(while :; do iw dev wlan14 scan trigger >/dev/null 2>&1; sleep 3; done) &
system_scans=$!
hostapd -B -P $run/brief.pid -f $run/brief.log $here/ap/brief.conf
for i in $(seq 1 60); do
  iw dev wlan14 scan dump | grep -q "SSID: Brief Visit" && break
  sleep 0.5
done
brief=$(cat $run/brief.pid)
kill $brief
while kill -0 $brief 2>/dev/null; do sleep 0.2; done
sleep 1
step "Brief Visit gone; the kernel last heard it $(iw dev wlan14 scan dump | grep -B12 'SSID: Brief Visit' | grep 'last seen' | tr -s ' \t' ' ')"
r=$(ls -d /sys/class/net/wlan13/phy80211/rfkill*) && rfkill block ${r##*rfkill}
ordinary $own/test_radio --gtest_filter='OrdinaryUser.SystemScans:OrdinaryUser.TurningWiFiOnWithoutPermission' || status=1
kill $system_scans $(cat $run/look.pid)
sleep 1

step "round 3: an ordinary user, scans requested from NetworkManager"
/usr/lib/systemd/systemd-udevd --daemon
udevadm trigger --action=add --subsystem-match=net --subsystem-match=rfkill --subsystem-match=ieee80211
udevadm settle --timeout=20
mkdir -p /run/NetworkManager /var/lib/NetworkManager /etc/NetworkManager
cat > $run/nm.conf <<C
[main]
auth-polkit=false
plugins=keyfile
[logging]
level=DEBUG
domains=WIFI_SCAN,WIFI,DEVICE,CORE
[keyfile]
unmanaged-devices=*,except:interface-name:wlan14
[device]
wifi.scan-rand-mac-address=no
C
wpa_supplicant -u -s -O /run/wpa_supplicant -B -P $run/wpas.pid
NetworkManager --no-daemon --debug --config=$run/nm.conf > $run/nm.log 2>&1 &
nm=$!
for i in $(seq 1 100); do
  nmcli -t -f DEVICE,STATE device 2>/dev/null | grep -q '^wlan14:disconnected' && break
  sleep 0.3
done
step "NetworkManager: $(nmcli -t -f DEVICE,STATE device 2>&1 | grep wlan14)"
chmod a+r $run/nm.log
RADIO_NM_LOG=$run/nm.log ordinary $own/test_radio --gtest_filter='OrdinaryUser.NetworkManagerScans' || status=1
kill $nm

[ -d /radio-out ] && cp $run/*.log /radio-out/ 2>/dev/null
echo "RADIO-TESTS-RESULT: $status"
exit $status
