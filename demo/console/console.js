// Reference console of the demo service. It implements the page side of the
// client contract: the mvclient object, the functions the client calls, the
// elements it reads and writes, and the data requests through movarivb.
'use strict';

var session = window.movariSession || { account: '', uname: '', userid: 'demo', iid: 0, server: '1' };

// Read and written by the client.
var mvclient = {
    client: 0,
    leavetime: '5',
    hot_key: '8',
    msg_fs: 2,
    sound: 1,
    is_max: 0,
    clear_sound: function () { log('提示音已停止 clear_sound()'); },
    uploading: function () { log('截图上传中…'); }
};
window.mvclient = mvclient;

function $(id) { return document.getElementById(id); }
// "HH:MM:SS" by hand: the engine's locale formatting (toLocaleTimeString,
// Intl) loads its locale data into the renderer, about 6 MiB, for a clock.
function clock() {
    var d = new Date();
    return [d.getHours(), d.getMinutes(), d.getSeconds()].map(function (n) { return (n < 10 ? '0' : '') + n; }).join(':');
}
function log(text) {
    var line = document.createElement('div');
    line.textContent = clock() + ' ' + text;
    var box = $('log');
    box.insertBefore(line, box.firstChild);
    while (box.childNodes.length > 4) box.removeChild(box.lastChild);
}
function client() { return window.movarivb || null; }
// Calls an operation of the client and returns its value; undefined outside the client.
function callClient(name) {
    var c = client();
    if (!c || typeof c[name] !== 'function') return undefined;
    return c[name].apply(c, Array.prototype.slice.call(arguments, 1));
}

// ---- Data requests -----------------------------------------------------------
// A request has ended when VBMache returns: its answer is in VbData (as
// "[" + answer + "]") and its callback, when it names one, has run.
function request(tname, act, jdata, control) {
    var r = { Tname: tname, Act: act, JData: JSON.stringify(jdata || {}), WbData: '1', WbEle: '' };
    if (control) r.Jcontrl = JSON.stringify(control);
    return JSON.stringify(r);
}
// The answer text of a request; '' outside the client.
function bridge(tname, act, jdata, context) {
    var c = client();
    if (!c) return '';
    // The client reads MyData at the moment of the call.
    $('MyData').value = context || '';
    c.VBMache(request(tname, act, jdata));
    var written = $('VbData').value;
    return written.length >= 2 ? written.slice(1, -1) : '';
}
function parseList(answer) {
    if (!answer) return [];
    try { return JSON.parse('[' + answer + ']'); } catch (e) { return []; }
}
function renderTable(table, rows, columns) {
    table.textContent = '';
    if (!rows.length) {
        var empty = table.insertRow();
        empty.insertCell().textContent = '暂无数据';
        return;
    }
    columns = columns || Object.keys(rows[0]);
    var head = table.createTHead().insertRow();
    columns.forEach(function (c) { var th = document.createElement('th'); th.textContent = c; head.appendChild(th); });
    var body = table.createTBody();
    rows.forEach(function (row) {
        var tr = body.insertRow();
        columns.forEach(function (c) {
            tr.insertCell().textContent = row[c] == null ? '' : String(row[c]).replace(/&nbsp;/g, ' ');
        });
    });
}
function pad(n) { return (n < 10 ? '0' : '') + n; }
function now() {
    var d = new Date();
    return d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate()) + ' ' + pad(d.getHours()) + ':' +
        pad(d.getMinutes()) + ':' + pad(d.getSeconds());
}
function escapeHtml(text) {
    return String(text).replace(/[&<>"']/g, function (c) {
        return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
    });
}

// ---- Functions the client calls ------------------------------------------------
var presenceNames = { '1': '在线', '2': '离开', '0': '隐身' };
function chgzt(code) {
    $('presence').value = String(code);
    log('状态：' + (presenceNames[String(code)] || code));
    // A real console confirms the new presence to the client, which shows it in the tray.
    callClient('gaibianzt', String(code));
}
function cmessage(mode) {
    log('cmessage(' + JSON.stringify(mode) + ')');
    mvclient.msg_fs = Number(mode);
    var radio = document.querySelector('input[name=msgfs][value="' + mode + '"]');
    if (radio) radio.checked = true;
    log('提醒方式已改为 ' + mode);
}
function client_quiet(on) {
    log('client_quiet(' + JSON.stringify(on) + ')');
    mvclient.sound = Number(on);
    $('soundOn').checked = Number(on) === 1;
}
function chaxunweichuli() {
    // The agent is looking at the console: nothing is waiting any more.
    $('stayno').textContent = '0';
}
function sendcapture() {
    if ($('capture').value === '3' && $('capture_url').value) {
        addChat('agent', '[图片] ' + $('capture_url').value);
        // The picture itself under its address (only web addresses are shown).
        if (/^https?:\/\//.test($('capture_url').value)) {
            var picture = document.createElement('img');
            picture.className = 'sentPicture';
            picture.src = $('capture_url').value;
            $('chatLog').appendChild(picture);
        }
    }
    else
        log('截图已取消');
    $('capture_url').value = '';
}
function sendfile() {
    addChat('agent', '[文件] ' + $('file_name').value + ' ' + $('capture_url').value);
    $('capture_url').value = '';
}
function Top_MoreNews() {
    log('Top_MoreNews()');
    window.open('/ad1.jsp?id=7');
}
// The agent ends the client: the service hears of it, as it would from a
// signed-out browser. The client lets this request finish before it ends.
function exit() {
    log('客户端退出');
    var signOut = new XMLHttpRequest();
    signOut.open('POST', '/signout.jsp?gh=' + encodeURIComponent(session.account || session.userid));
    signOut.send('');
}
function DcReady(source) { log('通知页已就绪 (' + source + ')'); }
function AddLastChats() { $('wxChats').textContent = '最新消息：' + textOf($('VbData').value); }
function FkLastChats() { log('访客最新消息：' + textOf($('VbData').value)); }
function cmsg(id, source) {
    // What the client sent, kept for a look (and for the tests).
    window.lastCmsg = JSON.stringify([id, source]);
    selectTab(source === 3 ? 'wechat' : 'chats');
    log('cmsg(' + JSON.stringify(id) + ', ' + JSON.stringify(source) + ') 打开会话');
}
function textOf(markup) {
    var doc = new DOMParser().parseFromString('<body>' + markup + '</body>', 'text/html');
    return doc.body.textContent || '';
}

// ---- Tabs ------------------------------------------------------------------------
function selectTab(name) {
    document.querySelectorAll('nav button').forEach(function (b) { b.classList.toggle('on', b.dataset.tab === name); });
    document.querySelectorAll('.tab').forEach(function (t) { t.classList.toggle('on', t.id === 'tab-' + name); });
    $('chating').className = name === 'chats' ? 'f2' : 'f1';
}
document.querySelectorAll('nav button').forEach(function (b) {
    b.addEventListener('click', function () { selectTab(b.dataset.tab); });
});

// ---- Visitors ------------------------------------------------------------------
var visitorPage = 1, visitorSeq = 0;
// The visitor list comes back through a named callback, as the service's page lists its tables.
function showVisitors(answer) {
    renderTable($('visitorsTable'), parseList(answer), ['khbh', 'khname', 'dlsj', 'ip', 'area', 'url']);
    $('visitorsPage').textContent = String(visitorPage);
}
function loadVisitors() {
    var c = client();
    if (!c) return [];
    $('MyData').value = '';
    c.VBMache(request('VBWbTalker', 'sel', { Wxuserid: session.userid, Iid: String(session.iid), num: '10',
                                             pgsize: String(visitorPage) },
                      { JPra: '1', JFun: 'showVisitors', JQt: '' }));
    return parseList($('VbData').value.slice(1, -1));
}
var cities = ['广州', '深圳', '上海', '北京', '杭州', '成都'];
function visitorArrives() {
    visitorSeq = Date.now() % 100000000;
    var ip = '113.' + (visitorSeq % 200) + '.' + (visitorSeq % 97) + '.' + (visitorSeq % 251);
    // a visitor id, b conversation id, c visitor number, f name, g arrival time.
    var visitor = { a: String(visitorSeq), b: '1', c: 'V' + visitorSeq, d: '', e: '0',
                    f: cities[visitorSeq % cities.length] + '访客', g: now(), Wxuserid: session.userid,
                    Iid: String(session.iid) };
    bridge('VBWbTalker', 'add', visitor);
    $('fkno').textContent = String(Number($('fkno').textContent) + 1);
    $('newssjs').value = $('fkno').textContent;
    callClient('showqipao', $('presence').value, $('fkno').textContent, ip, location.origin + '/');
    return loadVisitors();
}
$('visitorArrive').addEventListener('click', visitorArrives);
$('visitorsReload').addEventListener('click', loadVisitors);
$('visitorsPrev').addEventListener('click', function () { if (visitorPage > 1) { --visitorPage; loadVisitors(); } });
$('visitorsNext').addEventListener('click', function () { ++visitorPage; loadVisitors(); });

// ---- Conversations ---------------------------------------------------------------
var greetings = ['你好，请问这个产品支持退换吗？', '我想咨询一下价格', '发货大概需要几天？', '可以开发票吗？'];
function addChat(who, text) {
    var line = document.createElement('div');
    line.className = who;
    line.textContent = (who === 'agent' ? session.uname : '访客') + '：' + text;
    $('chatLog').appendChild(line);
    $('chatLog').scrollTop = $('chatLog').scrollHeight;
}
function alertAgent(id, name, text, source) {
    callClient('xiaoxi_tishi', id, name, '', String(source), text, '0');
    // The agent is looking at the console: the message is in front of them already.
    if (callClient('ActivationForm')) {
        log('窗口在前台，不再提醒');
        return;
    }
    switch (Number(mvclient.msg_fs)) {
    case 1: callClient('showform1'); break;
    case 2: callClient('showtishi1', 1, text); break;
    case 3: callClient('shanshuo', 1, 1); break;
    case 4: callClient('showtishi1', 1, text); callClient('shanshuo', 1, 1); break;
    }
}
$('messageArrive').addEventListener('click', function () {
    var text = greetings[Math.floor(Math.random() * greetings.length)];
    addChat('visitor', text);
    $('dhno').textContent = String(Number($('dhno').textContent) + 1);
    $('stayno').textContent = String(Number($('stayno').textContent) + 1);
    alertAgent('V' + (visitorSeq || 1), '访客' + (visitorSeq || 1), text, 1);
});
$('reply').addEventListener('keydown', function (e) {
    if (e.key !== 'Enter' || e.shiftKey) return;
    e.preventDefault();
    var text = $('reply').value.trim();
    if (!text) return;
    addChat('agent', text);
    $('reply').value = '';
    callClient('qing_kong');
});
$('capture1').addEventListener('click', function () { callClient('jietu1', 1); });
$('capture2').addEventListener('click', function () { callClient('jietu1', 2); });
$('sendFile').addEventListener('click', function () {
    // The upload page's path on the picture server.
    callClient('showupload', 'upload.jsp');
});

// ---- WeChat ----------------------------------------------------------------------
var wxAccount = 'gh_demo';
function loadAccounts() {
    var accounts = parseList(bridge('VBWxMyFg', 'selall', { Wxuserid: session.userid, n: wxAccount,
                                                            Iid: String(session.iid) }));
    $('wxAccounts').textContent = accounts.length
        ? '公众号：' + accounts.map(function (a) { return a.style_name + '（' + a.n + '）'; }).join('，')
        : '尚未同步公众号';
}
function loadFollowers() {
    var rows = parseList(bridge('VBWxUse', 'sel', { Wxuserid: session.userid, Iid: String(session.iid), num: '20',
                                                    pgsize: '1' }));
    renderTable($('wxFollowers'), rows, ['nickname', 'Remark', 'province', 'city', 'fgname', 'lktime', 'OpenId']);
    return rows;
}
function storeDemoFollowers() {
    var names = ['小明', '阿珍', '老王', '李雷', '韩梅梅'];
    names.forEach(function (name, i) {
        bridge('VBWxUse', 'add', { userid: session.userid, n: wxAccount, openid: 'o_demo_f' + (i + 1),
                                   nickname: name, sex: String(i % 2 + 1), city: cities[i], province: '广东',
                                   country: '中国', headimgurl: '', subscribe_time: '1700000000',
                                   unionid: '', remark: '', groupid: '0', Iid: String(session.iid) });
    });
}
function followerMessage() {
    var openid = 'o_demo_f1';
    var text = '请问今天有优惠活动吗？';
    var markup = '<div class="wxmsg"><b>小明</b> ' + escapeHtml(now()) + '<br>' + escapeHtml(text) + '</div>';
    bridge('VBWxChats', 'add', { Wxuserid: session.userid, Wxn: wxAccount, Wxopenid: openid,
                                 Iid: String(session.iid), Wxaddtime: now(), isload: '0' }, markup);
    alertAgent(openid, '小明', text, 3);
    // The short form asks for the follower's newest message; the client writes
    // it into VbData and calls AddLastChats before VBMache returns.
    var c = client();
    if (c) c.VBMache('-VBWxChats,,' + session.userid + ',' + session.iid + ',' + wxAccount + ',' + openid);
}
// Synchronisation waits for the WeChat servers; the page's call returns when they have answered.
function syncWeChat() {
    bridge('VBTongBu', 'TongBu', { Surl: location.origin.replace('//w1.localhost', '//127.0.0.1'),
                                   Wxuserid: session.userid, Iid: String(session.iid), SFglist: '1' });
    var answer = bridge('VBTongBu', 'TBNOpenid', { Wxuserid: session.userid, Iid: String(session.iid), Wxn: wxAccount });
    log('同步结果：' + (answer || '无应答'));
    loadAccounts();
    loadFollowers();
}
$('wxSync').addEventListener('click', syncWeChat);
$('wxReload').addEventListener('click', loadFollowers);
$('wxMessage').addEventListener('click', followerMessage);
$('wxSearchGo').addEventListener('click', function () {
    var answer = bridge('VBWxUse', 'LimitSel', { Wxuserid: session.userid, Iid: String(session.iid),
                                                 keys: $('wxSearch').value, keysType: '' });
    renderTable($('wxFollowers'), parseList(answer), ['nickname', 'Remark', 'province', 'city', 'OpenId']);
});

// ---- Settings ------------------------------------------------------------------
for (var k = 1; k <= 12; ++k) {
    var option = document.createElement('option');
    option.value = String(k);
    option.textContent = 'F' + k;
    $('hotKey').appendChild(option);
}
function showSettings() {
    var radio = document.querySelector('input[name=msgfs][value="' + mvclient.msg_fs + '"]');
    if (radio) radio.checked = true;
    $('soundOn').checked = Number(mvclient.sound) === 1;
    $('leaveTime').value = mvclient.leavetime;
    $('hotKey').value = mvclient.hot_key;
}
document.querySelectorAll('input[name=msgfs]').forEach(function (r) {
    r.addEventListener('change', function () {
        mvclient.msg_fs = Number(r.value);
        callClient('tishi', Number(r.value));
    });
});
$('soundOn').addEventListener('change', function () {
    mvclient.sound = $('soundOn').checked ? 1 : 0;
    callClient('openmusic1', mvclient.sound);
});
$('leaveTime').addEventListener('change', function () { mvclient.leavetime = String($('leaveTime').value); });
$('hotKey').addEventListener('change', function () { mvclient.hot_key = $('hotKey').value; });
$('presence').addEventListener('change', function () { callClient('gaibianzt', $('presence').value); });
$('ipGo').addEventListener('click', function () {
    $('ipArea').textContent = bridge('VBIpTArea', $('ipText').value, {}) || '未知';
});

// Window and network operations of the client, as a real console uses them.
$('modeConcise').addEventListener('click', function () { callClient('change_ms', location.href, '1'); });
$('modeWorkbench').addEventListener('click', function () { callClient('change_ms', location.href, '2'); });
$('bringForward').addEventListener('click', function () { callClient('showform1'); });
$('shakeWindow').addEventListener('click', function () { callClient('Zhendong1'); });
$('isForeground').addEventListener('click', function () {
    log('客户端窗口' + (callClient('ActivationForm') ? '在前台' : '不在前台'));
});
$('networkLost').addEventListener('click', function () { callClient('pandingwangluo', '0'); });
$('networkBack').addEventListener('click', function () { callClient('pandingwangluo', '1'); });
// The network banner follows the client's own network check.
function checkNetwork() {
    var on = callClient('GetNet');
    if (on === undefined) return;
    $('netBanner').hidden = on;
    return on;
}
$('checkNetwork').addEventListener('click', function () {
    log('客户端网络检查：' + (checkNetwork() ? '正常' : '断开'));
});

// ---- Start -----------------------------------------------------------------------
showSettings();
var started = false;
function start() {
    if (started || !client()) return;
    started = true;
    $('clientState').textContent = '客户端已连接';
    $('clientState').className = 'ok';
    if (!loadVisitors().length) visitorArrives();
    loadAccounts();
    if (!loadFollowers().length) {
        storeDemoFollowers();
        loadFollowers();
    }
    checkNetwork();
    setInterval(checkNetwork, 10000);
}
// The client object is there from the start when the page runs inside the
// client; the client also sets mvclient.client when it is ready.
start();
var waitForClient = setInterval(function () {
    if (mvclient.client === 1 || client()) { start(); clearInterval(waitForClient); }
}, 500);

// ---- Secondary windows and the client's stored values ----------------------------
// Each secondary window shows window.html; its closing script leaves a note in
// the window named to receive it. secondaryNote is what their pages call here.
function secondaryNote(text) { log('新窗口：' + text); }
function secondaryPage(name) { return location.origin + '/console/window.html?w=' + name; }
$('openWbFrm').addEventListener('click', function () {
    callClient('ShowWbFrm', 'WbFrm', '', '', '', secondaryPage('WbFrm'));
});
$('openWebdiaoyong').addEventListener('click', function () {
    callClient('Showwebdiaoyong', 'webdiaoyong', '', '', '', secondaryPage('webdiaoyong'),
               "note('webdiaoyong 已关闭')");
});
$('openWebdiaoyong3').addEventListener('click', function () {
    callClient('Showwebdiaoyong3', 'webdiaoyong3', '', '7000', '5000', secondaryPage('webdiaoyong3'),
               "note('webdiaoyong3 已关闭')");
});
$('hideSecondary').addEventListener('click', function () { callClient('closeX'); });
$('valueWrite').addEventListener('click', function () { callClient('wreg', $('valueName').value, $('valueText').value); });
$('valueRead').addEventListener('click', function () {
    $('valueShown').textContent = '“' + (callClient('rreg', $('valueName').value) || '') + '”';
});

// ---- Alerts ----------------------------------------------------------------------
// Every alert and notice operation of the client, to be tried by hand.
var alertSeq = 0;
var visitorNames = ['张先生', "O'Neil \"VIP\"", '李女士', '访客\\7'];
function alertNewMessage() {
    var n = ++alertSeq % visitorNames.length;
    var text = '<span style="color:#333333">' + greetings[alertSeq % greetings.length] + '</span>';
    // The id holds a quote and a line break: cmsg must get it back unchanged.
    alertAgent('C' + n + "'\n" + n, visitorNames[n], text, 1);
}
function alertWeChat() {
    callClient('xiaoxi_tishi', 'oWx' + (++alertSeq), '微信粉丝' + alertSeq, '', '3', '你好', '0');
    if (Number(mvclient.msg_fs) === 2 || Number(mvclient.msg_fs) === 4) callClient('showtishi1', 1, '收到微信粉丝消息');
    if (Number(mvclient.msg_fs) >= 3) callClient('shanshuo', 3, 0);
    if (Number(mvclient.msg_fs) === 1) callClient('showform1');
}
function alertCall() {
    if (Number(mvclient.msg_fs) === 2 || Number(mvclient.msg_fs) === 4) callClient('showtishi1', 1, '有1个新电话！');
    if (Number(mvclient.msg_fs) >= 3) callClient('shanshuo', 2, 0);
    if (Number(mvclient.msg_fs) === 1) callClient('Zhendong1');
}
$('alertVisitor').addEventListener('click', visitorArrives);
$('alertMessage').addEventListener('click', alertNewMessage);
$('alertWeChat').addEventListener('click', alertWeChat);
$('alertCall').addEventListener('click', alertCall);
var alertTimer = null;
$('alertTimed').addEventListener('change', function () {
    if (alertTimer) { clearInterval(alertTimer); alertTimer = null; }
    if (!this.checked) return;
    alertTimer = setInterval(function () {
        [visitorArrives, alertNewMessage, alertWeChat, alertCall][Math.floor(Math.random() * 4)]();
    }, 20000);
});
$('opTipEvent').addEventListener('click', function () { callClient('showtishi1', 1, '有1条新消息！'); });
$('opTipReminder').addEventListener('click', function () { callClient('showtishi1', 2, ''); });
$('opFlash1').addEventListener('click', function () { callClient('shanshuo', 1, 0); });
$('opFlash2').addEventListener('click', function () { callClient('shanshuo', 2, 0); });
$('opFlash3').addEventListener('click', function () { callClient('shanshuo', 3, 0); });
$('opPopUp').addEventListener('click', function () { callClient('showform1'); });
$('opPopUp2').addEventListener('click', function () { callClient('showform2'); });
$('opShake').addEventListener('click', function () { callClient('Zhendong1'); });
$('opRemove').addEventListener('click', function () {
    callClient('fankui', visitorNames[alertSeq % visitorNames.length], '1');
});
$('opClear').addEventListener('click', function () { callClient('qing_kong'); });
$('opCloseTip').addEventListener('click', function () { callClient('chongfu'); });
$('opPushNotice').addEventListener('click', function () { callClient('tuisong', String(++alertSeq), '1'); });
$('opPushNews').addEventListener('click', function () {
    callClient('tuisong', location.protocol + '//' + location.host + '/ad1.jsp?id=' + (++alertSeq), '0');
});
$('opCloseNotice').addEventListener('click', function () { callClient('chongfu2'); });
$('opConfirm').addEventListener('click', function () {
    callClient('querenkuang', '确定要结束当前对话吗？', "log('确认框：已确定')");
});
$('opMessage').addEventListener('click', function () { callClient('tanchuk', '这是一条客户端消息'); });
