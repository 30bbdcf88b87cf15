import { ChefHat, Monitor, Smartphone } from 'lucide-react';
import { useEffect, useState } from 'react';
import { isDemoMode } from '@/core/data-scope';
import { useOptionalSession } from '@/core/session';
import {
  menuService,
  type Menu,
  type MenuCategory,
  type MenuItem,
  type MenuService,
} from '@/data/menu/menu-service';
import { Badge, Card, LabeledSelect, Tabs, TabsList, TabsTrigger } from '@/ui';
import type { MenuPageProps } from '../menu-page-props';
import { rupees } from '../menu-display';
import { dietaryMarker, inCategory } from '../menu-rules';
import { ruledPrice, storedPrice } from './preview-price';

/** The demo's outlets, with the airport outlet's price rule in its name. */
const DEMO_OUTLETS = [
  { id: 1, name: 'Downtown Flagship Restaurant' },
  { id: 2, name: 'Airport Terminal 3 Outlet (+25%)' },
  { id: 3, name: 'Express Cloud Kitchen' },
];

const CHANNELS = [
  { value: 'dine_in', label: 'Dine-in Table Service' },
  { value: 'takeaway', label: 'Counter Pickup / Takeaway' },
  { value: 'delivery', label: 'Online Delivery (+15%)' },
  { value: 'website', label: 'Direct QR & Web Ordering' },
];

interface PreviewData {
  menus: Menu[];
  categories: MenuCategory[];
  items: MenuItem[];
}

/** The catalogue as a customer sees it at one outlet on one ordering channel. */
export default function MenuPreviewSimulator({
  params,
  service = menuService,
}: MenuPageProps & { service?: MenuService }) {
  const session = useOptionalSession();
  const demo = isDemoMode();
  const outlets = demo || !session?.locations.length ? DEMO_OUTLETS : session.locations;
  const [data, setData] = useState<PreviewData>({
    menus: [],
    categories: [],
    items: [],
  });
  const [view, setView] = useState('customer');
  const [outlet, setOutlet] = useState(() =>
    String(demo ? 1 : (session?.selectedLocationId ?? outlets[0]?.id ?? 1)),
  );
  const [channel, setChannel] = useState('dine_in');
  const [menuId, setMenuId] = useState(String(params.menuId ?? 1));

  useEffect(() => {
    let live = true;
    void Promise.all([service.getMenus(), service.getCategories(), service.getMenuItems()]).then(
      ([menus, categories, items]) => {
        if (live) setData({ menus, categories, items });
      },
    );
    return () => {
      live = false;
    };
  }, [service]);

  const priceOf = (item: MenuItem) =>
    // The demo prices by its sample rule; a real outlet by its stored prices.
    demo ? ruledPrice(item.price, outlet, channel) : storedPrice(item, outlet, channel);
  const sections = data.categories
    .map((category) => ({ category, items: data.items.filter((i) => inCategory(i, category.id)) }))
    .filter((s) => s.items.length > 0);

  return (
    <div className="grid gap-4 p-4">
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="flex items-center gap-2 text-xl font-bold">
            Live Omnichannel Menu Simulator
            <Badge variant="success">● Live Preview Active</Badge>
          </h1>
          <p className="text-sm text-muted-foreground">
            Simulate dynamic menus across outlets, ordering channels & customer vs POS perspectives.
          </p>
        </div>
        <Tabs value={view} onValueChange={setView}>
          <TabsList>
            <TabsTrigger value="customer">
              <Smartphone aria-hidden /> Customer View
            </TabsTrigger>
            <TabsTrigger value="pos">
              <Monitor aria-hidden /> POS Terminal View
            </TabsTrigger>
            <TabsTrigger value="kitchen">
              <ChefHat aria-hidden /> Kitchen KDS View
            </TabsTrigger>
          </TabsList>
        </Tabs>
      </header>
      <Card className="grid gap-3 p-4 md:grid-cols-3">
        <LabeledSelect
          id="preview-outlet"
          label="Target Location Outlet"
          value={outlet}
          onChange={(e) => setOutlet(e.target.value)}
        >
          {outlets.map((o) => (
            <option key={o.id} value={String(o.id)}>
              {o.name}
            </option>
          ))}
        </LabeledSelect>
        <LabeledSelect
          id="preview-channel"
          label="Ordering Channel"
          value={channel}
          onChange={(e) => setChannel(e.target.value)}
        >
          {CHANNELS.map((c) => (
            <option key={c.value} value={c.value}>
              {c.label}
            </option>
          ))}
        </LabeledSelect>
        <LabeledSelect
          id="preview-menu"
          label="Active Menu Source"
          value={menuId}
          onChange={(e) => setMenuId(e.target.value)}
        >
          {data.menus.map((m) => (
            <option key={m.id} value={String(m.id)}>
              {m.name} ({m.type})
            </option>
          ))}
        </LabeledSelect>
      </Card>
      {sections.map(({ category, items }) => (
        <section key={category.id} aria-label={category.name} className="grid gap-2">
          <h2 className="flex items-center gap-2 font-semibold">
            {category.name} <Badge variant="secondary">{items.length} Dishes</Badge>
          </h2>
          <div className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3">
            {items.map((item) => {
              const { price, source } = priceOf(item);
              return (
                <Card key={item.id} className="grid gap-1.5 p-4" aria-label={item.name}>
                  <h3 className="flex items-center gap-2 font-semibold">
                    <span aria-hidden>{dietaryMarker(item.dietary_type)}</span>
                    {item.name}
                  </h3>
                  <p className="line-clamp-2 text-sm text-muted-foreground">{item.description}</p>
                  <p className="text-lg font-bold tabular-nums">{rupees(price)}</p>
                  <p className="text-xs text-muted-foreground">
                    Price source: {source} ({channel.toUpperCase()})
                  </p>
                  {item.is_available ? (
                    <Badge variant="success" className="w-fit">
                      ● In Stock
                    </Badge>
                  ) : (
                    <Badge variant="destructive" className="w-fit">
                      Unavailable
                    </Badge>
                  )}
                </Card>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}
